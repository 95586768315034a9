#!/usr/bin/env python3
"""Writes the built-in content texts (CP932, CR LF) and the sample ./sysdata/ tree.

The stores demand fixed counts (500 proverbs, 100 poems, 1000 idioms, 6 kana
texts). The poems are the whole anthology, the proverbs five hundred different
ones and the idioms a thousand different ones (all in source/).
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

PROVERB_COUNT = 500
# The proverb screen: four text columns of seven characters, each with a
# reading column of fourteen half-size cells beside it.
PROVERB_COLUMNS = 4
PROVERB_COLUMN_CHARS = 7
PROVERB_READING_CELLS = 14
# The meaning label holds 12 rows by 13 columns.
PROVERB_MEANING_CELLS = 12 * 13
# Kana outside a kanji(reading) run; a column never starts with the small ones.
PLAIN_KANA = re.compile(r"[ぁ-ゖー、。]+")
NO_COLUMN_START = "ぁぃぅぇぉっゃゅょゎー、。"
BREAK_AFTER = "はがをにでともへやてば、"
# Left out when comparing readings, so that two proverbs differing only in a
# particle count as one.
PARTICLES = "はがをにでとのもへやよ"

def load_proverbs():
    """Proverbs from source/kotowaza.txt, one a line, in the order of their
    readings: text in the kanji(reading) notation|meaning.
    Exits naming the line of any fault or repeat."""
    proverbs, faults, seen = [], [], {}
    with open(os.path.join(HERE, "source", "kotowaza.txt"), encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            fields = line.rstrip("\n").split("|")
            text, meaning = (fields + [""])[:2]
            problem = proverb_problem(text, meaning) if len(fields) == 2 else "not text|meaning"
            if problem:
                faults.append("kotowaza.txt:%d: %s: %s" % (n, text, problem))
                continue
            parts = parse_ruby(text)
            reading = "".join(r or b for b, r in parts)
            for kind, key in (("text", "".join(b for b, _ in parts)), ("meaning", meaning),
                              ("reading", "".join(c for c in reading if c not in PARTICLES))):
                if (kind, key) in seen:
                    faults.append("kotowaza.txt:%d: %s: its %s repeats line %d"
                                  % (n, text, kind, seen[(kind, key)]))
                seen[(kind, key)] = n
            proverbs.append((text, meaning))
    if len(proverbs) != PROVERB_COUNT:
        faults.append("kotowaza.txt: %d proverbs, not %d" % (len(proverbs), PROVERB_COUNT))
    if faults:
        sys.exit("proverbs:\n" + "\n".join(faults))
    return proverbs

def proverb_problem(text, meaning):
    try:
        (text + meaning).encode("cp932")
    except UnicodeEncodeError:
        return "not CP932"
    runs = re.sub(r"[^ぁ-ゖー、。()]+\([ぁ-ゖー]+\)", "", text)
    if not text or PLAIN_KANA.sub("", runs):
        return "a character outside kana without a hiragana reading"
    if proverb_lines(text) is None:
        return "does not fit %d columns of %d characters with %d reading cells" % (
            PROVERB_COLUMNS, PROVERB_COLUMN_CHARS, PROVERB_READING_CELLS)
    if not meaning or len(meaning) > PROVERB_MEANING_CELLS:
        return "no meaning, or one too long for its label"
    return None

def load_poems():
    """The hundred poems of the Ogura anthology, one a line in source/hyaku.txt:
    poet|five lines|poet's reading|five readings|modern translation."""
    poems = []
    with open(os.path.join(HERE, "source", "hyaku.txt"), encoding="utf-8") as f:
        for line in f:
            poet, lines, poet_r, lines_r, meaning = line.rstrip("\n").split("|")
            poems.append((poet, lines.split(" "), poet_r, lines_r.split(" "), meaning))
    return poems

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

# The kana-picking texts: one a line, each of exactly five pages of 56 cells
# (every kana and punctuation mark takes a cell), so each page is full for its
# whole time; the result picture holds exactly these 280.
KANAHIROI_PAGE = 56
KANAHIROI_LENGTH = 5 * KANAHIROI_PAGE
KANAHIROI_ROWS = ("あいうえお", "かきくけこ", "さしすせそ", "たちつてと")
KANAHIROI = [
    # the seasons
    "はるになると、にわのさくらがいっせいにさきはじめます。あたたかいひざしのなか、ちいさなこどもたちはおべんとうをさげて、かわのほとりへでかけます。なつはせみのこえがにぎやかで、よるにははなびがそらをいろどります。あきになると、やまのきぎはあかやきいろにそまり、くだものもとてもおいしくなります。ふゆはさむいけれど、こたつであたたかいおちゃをのみながら、みかんをたべるのがたのしみです。きせつがかわるたびに、まどのそとのけしきもすこしずつかわるのです。まいとしおなじようで、いつもすこしちがうのが、しきのおもしろいところです。けさもにわに、ちょうがとんできました。",
    # a walk with the dog
    "あさごはんのあと、いぬをつれてさんぽにでかけました。いえのまえのみちをまっすぐすすむと、ちいさなこうえんがあります。べんちにはとなりのおばあさんがすわっていて、にこにことわらってくれました。いけのそばでは、かものおやこがならんでおよいでいました。こうえんをぬけて、さかみちをゆっくりのぼると、まちがみわたせるおかにでます。そこでひとやすみして、すいとうのおちゃをのみました。かえりみちには、はなやさんのまえで、きいろいはなをいっぽんかいました。へやにかざると、それだけでいちにちがあかるくなるようなきがしました。またあしたも、いぬといっしょにこのみちをあるく。",
    # cooking sushi with a grandchild
    "きょうはまごがあそびにくるので、ひさしぶりにおすしをつくることにしました。あさいちばんにさかなやさんへいき、あたらしいまぐろとえびをかいました。うちにかえると、まずおこめをといで、すこしかためにたきあげます。たきたてのごはんにすをまぜて、うちわでさましながらしゃもじでさっくりとまぜあわせます。たまごやきは、さとうをおおめにいれて、あまくやわらかくしあげました。まごはてをよくあらってから、ていねいにのりまきをまいてくれました。できあがったおすしをみんなでかこむと、だいどころにわらいごえがひびきました。まごはおいしいといいながら、なんどでもおかわりしました。",
    # a summer festival
    "なつのおわりのころ、じんじゃでおまつりがありました。ゆうがたになると、さんどうのちょうちんにはあかりがともり、たいこのおとがとおくまできこえます。わたしはゆかたをきて、ともだちといっしょにでかけました。やたいには、わたあめやたこやき、きんぎょすくいがならんでいて、どこもたくさんのひとでにぎわっていました。こどもたちはおめんをかぶって、うれしそうにはしりまわっています。よるがふけると、おおきなはなびがいくつもうちあげられました。そらいっぱいにひろがるひかりをみあげながら、みんなでこえをあわせて、きれいだねといいました。かえりみちは、かぜがすずしかったです。",
    # a garden
    "いえのうらに、ちいさなはたけとはなだんがあります。はるにはたねをまき、あさとゆうがたにみずをやるのがわたしのしごとです。しばらくすると、つちのなかからみどりのめがかおをだします。なつにはきゅうりやなすがたくさんなり、まいにちのしょくたくがにぎやかになります。あさがおはかきねにつるをのばし、あおやむらさきのはなをさかせてくれました。あきにはさつまいもをほって、ちかくのこどもたちといっしょにやきいもをしました。ふゆのあいだはつちをやすませて、つぎのはるになにをうえるか、かんがえながらすごします。つちをさわっていると、こころもからだも、げんきになるきがします。",
    # a train trip to the sea
    "ひさしぶりに、でんしゃにのってうみのまちへいきました。えきのまどぐちできっぷをかい、のりばでしばらくまつと、あおいでんしゃがしずかにはいってきました。まどぎわのせきにすわると、たんぼやちいさなえきが、つぎつぎとうしろへながれていきます。となりのせきのおじいさんが、このあたりはむかし、みかんのはたけばかりだったと、なつかしそうにおしえてくれました。いくつかとんねるをぬけると、めのまえにあおいうみがひろがりました。えきからあるいてみなとへいき、しおのかおりのなかで、やいたばかりのさかなをたべました。かえりのでんしゃからは、まっかにそまるゆうやけがみえました。",
]

# The pages show columns of 7 kana and the result picture columns of 14, both
# from the text's start, so a 、 or 。 or a small kana at a multiple of 7
# would head a column.
KANAHIROI_COLUMN = 7
KANAHIROI_NO_HEAD = "、。ぁぃぅぇぉっゃゅょゎゕゖ"

def check_kanahiroi(texts):
    """Six different texts of hiragana and 、。, each of KANAHIROI_LENGTH
    characters, holding kana of every row the exercise picks, and with no 、,
    。 or small kana at the head of a column of the pages or of the result
    picture."""
    faults = []
    if len(texts) != 6 or len(set(texts)) != 6:
        faults.append("%d texts, %d different, not 6" % (len(texts), len(set(texts))))
    for k, text in enumerate(texts, 1):
        if len(text) != KANAHIROI_LENGTH:
            faults.append("text %d: %d characters, not %d" % (k, len(text), KANAHIROI_LENGTH))
        others = sorted({c for c in text if not ("ぁ" <= c <= "ゖ" or c in "、。")})
        if others:
            faults.append("text %d: not hiragana or 、。: %s" % (k, "".join(others)))
        heads = [i for i in range(0, len(text), KANAHIROI_COLUMN) if text[i] in KANAHIROI_NO_HEAD]
        if heads:
            faults.append("text %d: 、, 。 or a small kana heads a column at %s" %
                          (k, ", ".join("%d (…%s)" % (i, text[max(0, i - 6):i + 1]) for i in heads)))
        missing = [row[0] + "行" for row in KANAHIROI_ROWS if not any(c in row for c in text)]
        if missing:
            faults.append("text %d: no kana of %s" % (k, "、".join(missing)))
    if faults:
        sys.exit("kanahiroi:\n" + "\n".join(faults))
    return texts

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

# The word counts of the built-in data, by length.
WORD_COUNTS = {3: 234, 4: 274, 5: 126, 6: 93, 7: 75}

def load_words(n):
    """source/word<n>.txt, one hiragana word of exactly n kana a line, when it
    is there (else the short list above). Exits naming any fault or repeat."""
    path = os.path.join(HERE, "source", "word%d.txt" % n)
    if not os.path.exists(path):
        return WORDS[n]
    words, faults, seen = [], [], {}
    with open(path, encoding="utf-8") as f:
        for k, line in enumerate(f, 1):
            word = line.rstrip("\n")
            if len(word) != n or not all("ぁ" <= c <= "ゖ" or c == "ー" for c in word):
                faults.append("word%d.txt:%d: %s: not %d hiragana" % (n, k, word, n))
            elif word in seen:
                faults.append("word%d.txt:%d: %s repeats line %d" % (n, k, word, seen[word]))
            else:
                seen[word] = k
                words.append(word)
    if len(words) != WORD_COUNTS[n]:
        faults.append("word%d.txt: %d words, not %d" % (n, len(words), WORD_COUNTS[n]))
    if faults:
        sys.exit("words:\n" + "\n".join(faults))
    return words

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

def proverb_units(parts):
    """Pieces a column break may not split: a kanji run with the kana after it
    (an honorific お or ご goes with the run it precedes)."""
    units = []
    for base, reading in parts:
        if reading is not None:
            lead = []
            if units and units[-1] and units[-1][-1][1] is None and units[-1][-1][0] in "おご":
                lead = [units[-1].pop()]
            units.append(lead + [(base, reading)])
        else:
            if not units:
                units.append([])
            units[-1] += [(ch, None) for ch in base]
    return [u for u in units if u]

def proverb_columns(parts, width, split):
    """Columns of at most `width` characters, broken between units; with
    `split`, a unit longer than a column is cut after a particle, in the
    column it starts in where it can be, else in a column of its own."""
    size = lambda pieces: sum(len(b) for b, _ in pieces)
    cols, col = [], []
    for unit in proverb_units(parts):
        if size(col) + size(unit) <= width:
            col += unit
            continue
        if size(unit) <= width or not split:
            if size(unit) > width:
                return None
            cols.append(col)
            col = unit
            continue
        while size(col) + size(unit) > width:
            k = 0
            while size(col) + size(unit[:k + 1]) <= width:
                k += 1
            good = [j for j in range(1, k + 1) if unit[j - 1][0] in BREAK_AFTER
                    and unit[j][0] not in BREAK_AFTER + NO_COLUMN_START]
            if good:
                k = good[-1]
            elif col:  # no good cut here: try the unit in a column of its own
                cols.append(col)
                col = []
                continue
            while 0 < k and unit[k][0] in NO_COLUMN_START:
                k -= 1
            if k == 0:
                return None
            cols.append(col + unit[:k])
            col, unit = [], unit[k:]
        col += unit
    return cols + [col] if col else cols

def reading_column(col):
    """The reading line of one column, each reading centred beside its run and
    moved up at most one cell where the column would end; None when it cannot fit."""
    line, cell, at = "", 0, 0
    for base, reading in col:
        if reading is not None:
            want = 2 * at + max(0, (2 * len(base) - len(reading)) // 2)
            want = max(cell, min(want, PROVERB_READING_CELLS - len(reading)))
            if want < 2 * at - 1:
                return None
            line += spaces(want - cell)
            cell = want + len(reading)
            line += reading
        at += len(base)
    return line if cell <= PROVERB_READING_CELLS else None

def proverb_lines(text):
    """Shown line and reading line, in the fewest columns that hold the
    proverb, as even as its runs allow; None when no layout fits the screen."""
    parts = parse_ruby(text)
    total = sum(len(b) for b, _ in parts)
    layouts = ((ncols, split, width) for ncols in range(1, PROVERB_COLUMNS + 1)
               for split in (False, True)  # a kana stretch is cut only when it must be
               for width in range(-(-total // ncols), PROVERB_COLUMN_CHARS + 1))
    for ncols, split, width in layouts:
        cols = proverb_columns(parts, width, split)
        if cols is None or len(cols) > ncols:
            continue
        readings = [reading_column(col) for col in cols]
        if None in readings:
            continue
        shown = "@00".join("".join(b for b, _ in col) for col in cols)
        if all(r is None for _, r in parts):
            return shown, ""
        return shown, "@00".join(readings)
    return None

def write(name, lines):
    data = "".join(line + "\r\n" for line in lines).encode("cp932")
    for folder in (HERE, SYSDATA):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

def main():
    texts, meanings = [], []
    for i, (text, meaning) in enumerate(load_proverbs()):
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

    idioms = load_idioms()
    if len(idioms) != IDIOM_COUNT:
        sys.exit("idioms: %d in the files, the store takes %d" % (len(idioms), IDIOM_COUNT))
    texts, meanings = [], []
    for i, (chars, readings, meaning) in enumerate(idioms):
        texts.append(str(i + 1))
        texts.append("　".join(chars))
        # Each character and its gap take four reading cells.
        texts.append("".join(r + "　" * max(0, 4 - len(r)) for r in readings).rstrip("　"))
        meanings.append(meaning)
    write("yojijyukugo.txt", texts)
    write("yojijyukugoYaku.txt", meanings)

    write("kanahiroi.txt", check_kanahiroi(KANAHIROI))
    for n in sorted(WORDS):
        words = load_words(n)
        bad = [w for w in words if len(w) != n]
        if bad:
            sys.exit("word%d: wrong length: %s" % (n, bad))
        write("word%d.txt" % n, words)

if __name__ == "__main__":
    main()
