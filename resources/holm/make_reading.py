#!/usr/bin/env python3
"""Writes the stand-alone trainer's sample reading texts (CP932, CR LF).

Its indexes take four lines per text: title, a second text (the author),
the body's file name and one line that is not read."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

TEXTS = {
    "reibun": [
        ("朝の散歩", "ソルヴァーネ編", "1.txt",
         ["朝早く起きて、近くの公園まで歩きました。", "木の葉が風にゆれて、鳥の声が聞こえます。",
          "ベンチに座って、しばらく空をながめました。", "帰り道に、花屋さんで小さな花を買いました。"]),
        ("季節の便り", "ソルヴァーネ編", "2.txt",
         ["春には桜が咲き、夏には蝉が鳴きます。", "秋には木々が色づき、冬には雪が降ります。",
          "季節の移り変わりを感じながら、毎日を過ごしましょう。"]),
    ],
    "dokusyo": [
        ("ふるさとの川", "ソルヴァーネ編", "1.txt",
         ["わたしの生まれた村には、きれいな川が流れていました。", "夏になると、子どもたちは川で魚をとって遊びました。",
          "夕方、母の呼ぶ声が聞こえると、みんな急いで家に帰りました。",
          "今でも、あの川の水の冷たさを思い出します。"]),
        ("お祭りの夜", "ソルヴァーネ編", "2.txt",
         ["村のお祭りの夜は、ちょうちんの明かりでいっぱいでした。", "太鼓の音に合わせて、みんなで踊りました。",
          "屋台のわたあめは、とても甘くておいしかったです。"]),
    ],
}


def write(path, lines):
    data = "".join(line + "\r\n" for line in lines).encode("cp932")
    with open(path, "wb") as f:
        f.write(data)


for folder, entries in TEXTS.items():
    out = os.path.join(HERE, "sysdata", folder)
    os.makedirs(out, exist_ok=True)
    index = []
    for title, author, name, body in entries:
        index += [title, author, name, ""]
        write(os.path.join(out, name), body)
    write(os.path.join(out, "index.txt"), index)
