#!/usr/bin/env python3
"""Writes the built-in content texts (CP932, CR LF) and the sample ./sysdata/ tree.

The stores demand fixed counts (500 proverbs, 100 poems, 1000 idioms, 6 kana
texts). The poems are the whole anthology; the proverbs and idioms below are
real but still repeated in order to fill their counts.
An installation replaces these files with its own full sets.

Notation: a kanji run followed by (reading) gets that reading beside it.
"""
import glob
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
SYSDATA = os.path.join(HERE, "..", "sysdata")

PROVERBS = [
    ("猿(さる)も木(き)から落(お)ちる", "その道の名人でも、ときには失敗することがある。"),
    ("石(いし)の上(うえ)にも三年(さんねん)", "つらくても辛抱して続ければ、いつかは報われる。"),
    ("急(いそ)がば回(まわ)れ", "急ぐときほど、遠回りでも確実な方法をとるほうがよい。"),
    ("花(はな)より団子(だんご)", "見て楽しむものより、実際に役に立つもののほうがよい。"),
    ("犬(いぬ)も歩(ある)けば棒(ぼう)に当(あ)たる", "出歩けば思わぬ災難や幸運に出会うことがある。"),
    ("七転(ななころ)び八起(やお)き", "何度失敗しても、くじけずに立ち上がること。"),
    ("塵(ちり)も積(つ)もれば山(やま)となる", "わずかなものでも、積み重なれば大きなものになる。"),
    ("百聞(ひゃくぶん)は一見(いっけん)に如(し)かず", "何度も聞くより、一度自分の目で見るほうが確かである。"),
    ("三人寄(さんにんよ)れば文殊(もんじゅ)の知恵(ちえ)", "平凡な人でも三人集まって考えれば、よい知恵が出る。"),
    ("早起(はやお)きは三文(さんもん)の徳(とく)", "朝早く起きると、何かしらよいことがある。"),
    ("二兎(にと)を追(お)う者(もの)は一兎(いっと)をも得(え)ず", "同時に二つのことをねらうと、どちらも得られない。"),
    ("良薬(りょうやく)は口(くち)に苦(にが)し", "ためになる忠告は、聞くのがつらいものである。"),
    ("備(そな)えあれば憂(うれ)いなし", "ふだんから準備をしておけば、何が起きても心配はない。"),
    ("知(し)らぬが仏(ほとけ)", "知らなければ、腹も立たず平気でいられる。"),
    ("雨降(あめふ)って地固(じかた)まる", "もめごとのあとは、かえって物事がうまく落ち着く。"),
    ("笑(わら)う門(かど)には福来(ふくきた)る", "いつも笑っている家には、自然に幸せがやってくる。"),
    ("時(とき)は金(かね)なり", "時間はお金と同じように大切なものである。"),
    ("案(あん)ずるより産(う)むが易(やす)し", "心配するより、実際にやってみると案外たやすい。"),
    ("馬(うま)の耳(みみ)に念仏(ねんぶつ)", "いくら言い聞かせても、まったく効き目がないこと。"),
    ("猫(ねこ)に小判(こばん)", "値打ちのわからない者に、貴重なものを与えても無駄である。"),
    ("月(つき)とすっぽん", "二つのものの違いがあまりにも大きいこと。"),
    ("光陰矢(こういんや)のごとし", "月日のたつのは、矢が飛ぶようにとても早い。"),
    ("継続(けいぞく)は力(ちから)なり", "こつこつと続けることが、大きな力になる。"),
    ("灯台下暗(とうだいもとくら)し", "身近なことは、かえって気づきにくい。"),
    ("能(のう)ある鷹(たか)は爪(つめ)を隠(かく)す", "本当に力のある人は、それをひけらかさない。"),
    ("井(い)の中(なか)の蛙(かわず)大海(たいかい)を知(し)らず", "狭い世界にいて、広い世界のあることを知らない。"),
    ("転(ころ)ばぬ先(さき)の杖(つえ)", "失敗しないように、前もって用心しておくこと。"),
    ("腐(くさ)っても鯛(たい)", "すぐれたものは、いたんでもそれなりの値打ちがある。"),
    ("まかぬ種(たね)は生(は)えぬ", "何もしないでよい結果を期待しても、得られるはずがない。"),
    ("鉄(てつ)は熱(あつ)いうちに打(う)て", "物事は、機会をのがさずに行うのがよい。"),
]

def load_poems():
    """The hundred poems of the Ogura anthology, one a line in source/hyaku.txt:
    poet|five lines|poet's reading|five readings|modern translation."""
    poems = []
    with open(os.path.join(HERE, "source", "hyaku.txt"), encoding="utf-8") as f:
        for line in f:
            poet, lines, poet_r, lines_r, meaning = line.rstrip("\n").split("|")
            poems.append((poet, lines.split(" "), poet_r, lines_r.split(" "), meaning))
    return poems

# The built-in fill until the idiom files below are complete.
IDIOMS = [
    ("一期一会", ["いち", "ご", "いち", "え"], "一生に一度だけの出会い。その機会を大切にすること。"),
    ("以心伝心", ["い", "しん", "でん", "しん"], "言葉にしなくても、気持ちが通じ合うこと。"),
    ("温故知新", ["おん", "こ", "ち", "しん"], "昔のことを学んで、そこから新しい知識を得ること。"),
    ("十人十色", ["じゅう", "にん", "と", "いろ"], "考え方や好みは、人によってそれぞれ違うこと。"),
    ("一石二鳥", ["いっ", "せき", "に", "ちょう"], "一つのことで、二つの利益を得ること。"),
    ("花鳥風月", ["か", "ちょう", "ふう", "げつ"], "自然の美しい景色や、それを楽しむ風流。"),
    ("起承転結", ["き", "しょう", "てん", "けつ"], "文章や物事の組み立ての順序。"),
    ("自業自得", ["じ", "ごう", "じ", "とく"], "自分のしたことの報いを、自分が受けること。"),
    ("有言実行", ["ゆう", "げん", "じっ", "こう"], "口にしたことを、必ず実行すること。"),
    ("電光石火", ["でん", "こう", "せっ", "か"], "動きがきわめて素早いこと。"),
    ("日進月歩", ["にっ", "しん", "げっ", "ぽ"], "日ごと月ごとに、絶えず進歩すること。"),
    ("一日千秋", ["いち", "じつ", "せん", "しゅう"], "一日が千年にも思えるほど、待ち遠しいこと。"),
    ("半信半疑", ["はん", "しん", "はん", "ぎ"], "半分信じて、半分疑っていること。"),
    ("大器晩成", ["たい", "き", "ばん", "せい"], "大人物は、ゆっくりと時間をかけて大成すること。"),
    ("針小棒大", ["しん", "しょう", "ぼう", "だい"], "小さなことを、大げさに言うこと。"),
    ("油断大敵", ["ゆ", "だん", "たい", "てき"], "気のゆるみは、大きな失敗のもとであること。"),
    ("四苦八苦", ["し", "く", "はっ", "く"], "ひどく苦しむこと。"),
    ("千差万別", ["せん", "さ", "ばん", "べつ"], "いろいろなものが、それぞれに違っていること。"),
    ("臨機応変", ["りん", "き", "おう", "へん"], "その場に合わせて、適切に対応すること。"),
    ("無我夢中", ["む", "が", "む", "ちゅう"], "ひとつのことに心をうばわれ、我を忘れること。"),
    ("用意周到", ["よう", "い", "しゅう", "とう"], "準備が十分に行き届いていること。"),
    ("異口同音", ["い", "く", "どう", "おん"], "多くの人が、口をそろえて同じことを言うこと。"),
    ("適材適所", ["てき", "ざい", "てき", "しょ"], "その人に合った役目や地位につけること。"),
    ("前代未聞", ["ぜん", "だい", "み", "もん"], "今までに聞いたことがないような、珍しいこと。"),
    ("七転八倒", ["しち", "てん", "ばっ", "とう"], "痛みや苦しみのために、転げ回ること。"),
    ("質実剛健", ["しつ", "じつ", "ごう", "けん"], "飾り気がなく真面目で、心身ともに強いこと。"),
    ("春夏秋冬", ["しゅん", "か", "しゅう", "とう"], "春と夏と秋と冬。一年中。"),
    ("東西南北", ["とう", "ざい", "なん", "ぼく"], "東と西と南と北。あらゆる方角。"),
    ("弱肉強食", ["じゃく", "にく", "きょう", "しょく"], "強い者が弱い者を負かして栄えること。"),
    ("喜怒哀楽", ["き", "ど", "あい", "らく"], "喜びと怒りと悲しみと楽しみ。人のさまざまな感情。"),
]

IDIOM_COUNT = 1000
# Reading cells beside the idiom column: each character and its gap take four,
# and the column has fifteen, so the last reading has three.
IDIOM_READING_CELLS = 4
IDIOM_LAST_READING_CELLS = 3
# The meaning label holds 12 rows by 13 columns.
IDIOM_MEANING_CELLS = 12 * 13

_SMALL_KANA = str.maketrans("ぁぃぅぇぉっゃゅょゎゕゖ", "あいうえおつやゆよわかけ")

def reading_order(reading):
    """Dictionary order: plain kana first, voiced and small kana break ties."""
    plain = unicodedata.normalize("NFD", reading)
    plain = "".join(c for c in plain if c not in "\u3099\u309a").translate(_SMALL_KANA)
    return (plain, reading)

def idiom_problem(chars, readings, meaning):
    if len(chars) != 4 or any(len(c.encode("cp932")) != 2 for c in chars):
        return "not four full-width characters"
    if len(readings) != 4 or not all(r and all("ぁ" <= c <= "ゖ" for c in r) for r in readings):
        return "not four hiragana readings"
    if max(len(r) for r in readings[:3]) > IDIOM_READING_CELLS or \
            len(readings[3]) > IDIOM_LAST_READING_CELLS:
        return "a reading too long for its cells"
    if not meaning or len(meaning) > IDIOM_MEANING_CELLS:
        return "no meaning, or one too long for its label"
    meaning.encode("cp932")
    return None

def load_idioms():
    """Four-character idioms from source/yojijyukugo-*.txt, one a line:
    four characters|the reading of each, space-separated|meaning.
    Exits naming the file and line of any fault or repeat; sorted by reading."""
    idioms, where, meanings, faults = [], {}, {}, []
    for path in sorted(glob.glob(os.path.join(HERE, "source", "yojijyukugo-*.txt"))):
        name = os.path.basename(path)
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                at = "%s:%d" % (name, n)
                fields = line.rstrip("\n").split("|")
                if len(fields) != 3:
                    faults.append("%s: not three fields" % at)
                    continue
                chars, readings, meaning = fields[0], fields[1].split(" "), fields[2]
                try:
                    problem = idiom_problem(chars, readings, meaning)
                except UnicodeEncodeError:
                    problem = "not CP932"
                if problem:
                    faults.append("%s: %s: %s" % (at, chars, problem))
                elif chars in where:
                    faults.append("%s: %s repeats %s" % (at, chars, where[chars]))
                elif meaning in meanings:
                    faults.append("%s: the meaning of %s repeats %s" % (at, chars, meanings[meaning]))
                else:
                    where[chars] = at
                    meanings[meaning] = "%s (%s)" % (chars, at)
                    idioms.append((chars, readings, meaning))
    if faults:
        sys.exit("idioms:\n" + "\n".join(faults))
    idioms.sort(key=lambda i: (reading_order("".join(i[1])), i[0]))
    return idioms

KANAHIROI = [
    "むかしむかし、あるところに、おじいさんとおばあさんがすんでいました。おじいさんはやまへしばかりに、おばあさんはかわへせんたくにいきました。",
    "はるになると、にわのさくらがさきはじめます。ちいさなこどもたちは、はなのしたでおべんとうをひろげて、たのしそうにわらっています。",
    "なつのよる、かわのほとりをあるいていると、ほたるがいくつもとんでいました。ひかりはゆらゆらとゆれて、まるでほしのようでした。",
    "あきはくだものがおいしいきせつです。かきやなし、ぶどうにくり。まちのやおやさんには、いろとりどりのくだものがならびます。",
    "ふゆのあさ、まどのそとをみると、ゆきがしろくつもっていました。いぬはうれしそうに、にわをなんどもかけまわっていました。",
    "でんしゃにのって、うみのみえるまちへでかけました。しおのかおりがするみなとで、やきたてのさかなをみんなでたべました。",
]

WORDS = {
    3: ["さくら", "つくえ", "めがね", "たまご", "みかん", "すいか", "いちご", "うさぎ", "きつね", "からす",
        "かもめ", "とけい", "くるま", "ふとん", "まくら", "やかん", "はさみ", "ことり", "あひる", "なすび"],
    4: ["ひまわり", "たんぽぽ", "かまぼこ", "おにぎり", "ふうせん", "えんぴつ", "てぶくろ", "くつした",
        "あさがお", "すずらん", "まつたけ", "ともだち", "かみなり", "たけのこ", "ひこうき", "うぐいす"],
    5: ["かたつむり", "さつまいも", "ほうせんか", "かぶとむし", "おじいさん", "おばあさん", "せんぷうき",
        "ゆきだるま", "ぬいぐるみ", "こいのぼり", "いなびかり", "ひなまつり", "かざぐるま", "すべりだい",
        "おおみそか", "さくらもち", "まねきねこ", "たからもの", "こもりうた"],
    6: ["ほうれんそう", "とうもろこし", "せんたくもの", "ゆうやけぞら", "かみふうせん"],
    7: ["てるてるぼうず", "たなばたまつり", "むぎわらぼうし", "おつきみだんご", "あきのななくさ",
        "はなびたいかい"],
}

def parse_ruby(text):
    """[(base, reading or None)] from 'kanji(reading)' notation."""
    parts = []
    pos = 0
    for m in re.finditer(r"([^()（）]+?)\(([^)]+)\)", text):
        if m.start() > pos:
            parts.append((text[pos:m.start()], None))
        base = m.group(1)
        # The base is the trailing run of kanji; leading kana stay plain.
        k = len(base)
        while k > 0 and not ("ぁ" <= base[k - 1] <= "ゖ" or base[k - 1] in "ー、。"):
            k -= 1
        if k > 0:
            parts.append((base[:k], None))
        parts.append((base[k:], m.group(2)))
        pos = m.end()
    if pos < len(text):
        parts.append((text[pos:], None))
    return parts

def spaces(cells):
    out = ""
    if cells >= 2:
        out += "@%02d" % (cells // 2)
        cells %= 2
    return out + "　" * cells

def proverb_lines(text):
    """Shown line and reading line, split into columns of seven characters."""
    parts = parse_ruby(text)
    chars = []  # (char, reading of its run when it starts one, run length)
    for base, reading in parts:
        for i, ch in enumerate(base):
            chars.append((ch, reading if i == 0 else None, len(base)))
    cols = [chars[i:i + 7] for i in range(0, len(chars), 7)]
    shown = "@00".join("".join(c for c, _, _ in col) for col in cols)
    if all(r is None for _, r, _ in chars):
        return shown, ""
    readings = []
    for col in cols:
        line = ""
        cell = 0  # reading cells used in this column (two per character)
        for idx, (ch, reading, run) in enumerate(col):
            if reading is None:
                continue
            want = 2 * idx + max(0, (2 * min(run, len(col) - idx) - len(reading)) // 2)
            if want > cell:
                line += spaces(want - cell)
                cell = want
            line += reading
            cell += len(reading)
        readings.append(line)
    return shown, "@00".join(readings)

def fill(items, count):
    return [items[i % len(items)] for i in range(count)]

def write(name, lines):
    data = "".join(line + "\r\n" for line in lines).encode("cp932")
    for folder in (HERE, SYSDATA):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

def main():
    texts, meanings = [], []
    for i, (text, meaning) in enumerate(fill(PROVERBS, 500)):
        shown, reading = proverb_lines(text)
        texts += [str(i + 1), shown, reading]
        meanings.append(meaning)
    write("kotowaza.txt", texts)
    write("kotowazaYaku.txt", meanings)

    texts, meanings = [], []
    poems = load_poems()
    assert len(poems) == 100 and len({tuple(p[1]) for p in poems}) == 100
    for poet, lines, poet_r, lines_r, meaning in poems:
        texts += [poet] + lines + ["", poet_r] + lines_r + [""]
        meanings.append(meaning)
    write("Hyaku.txt", texts)
    write("HyakuYaku.txt", meanings)

    # Checked now; they replace the fill once both halves are written.
    load_idioms()
    texts, meanings = [], []
    for i, (chars, readings, meaning) in enumerate(fill(IDIOMS, IDIOM_COUNT)):
        texts.append(str(i + 1))
        texts.append("　".join(chars))
        # Each character and its gap take four reading cells.
        texts.append("".join(r + "　" * max(0, 4 - len(r)) for r in readings).rstrip("　"))
        meanings.append(meaning)
    write("yojijyukugo.txt", texts)
    write("yojijyukugoYaku.txt", meanings)

    write("kanahiroi.txt", KANAHIROI)
    for n, words in WORDS.items():
        bad = [w for w in words if len(w) != n]
        if bad:
            sys.exit("word%d: wrong length: %s" % (n, bad))
        write("word%d.txt" % n, words)

if __name__ == "__main__":
    main()
