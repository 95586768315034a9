"""make_content.py refuses a kana-picking text with 、, 。 or a small kana at
the head of a column (of the pages' 7 kana or the result picture's 14) and
takes the built-in texts."""
import os
import runpy
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
content = runpy.run_path(os.path.join(HERE, "..", "..", "resources", "content", "make_content.py"))
check_kanahiroi, KANAHIROI = content["check_kanahiroi"], content["KANAHIROI"]

failures = []
check_kanahiroi(list(KANAHIROI))  # exits on a fault

good = KANAHIROI[0]
for at, mark in ((7, "、"), (14, "。"), (273, "。"), (21, "っ"), (70, "ょ"), (140, "ゃ"), (259, "ぁ")):
    text = good[:at] + mark + good[at + 1:]
    texts = list(KANAHIROI)
    texts[0] = text
    try:
        check_kanahiroi(texts)
        failures.append("a %s at %d was taken" % (mark, at))
    except SystemExit as e:
        if "heads a column at %d" % at not in str(e):
            failures.append("a %s at %d: %s" % (mark, at, e))
# Just after a column head they may stand.
i = next(i for i in range(1, len(good)) if i % 7 and good[i] not in "、。")
for mark in "、っ":
    texts = list(KANAHIROI)
    texts[0] = good[:i] + mark + good[i + 1:]
    try:
        check_kanahiroi(texts)
    except SystemExit as e:
        failures.append("a %s at %d was refused: %s" % (mark, i, e))

if failures:
    sys.exit("\n".join(failures))
print("ok")
