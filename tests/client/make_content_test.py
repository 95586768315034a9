"""make_content.py refuses a kana-picking text with 、 or 。 at the head of a
column (of the pages' 7 kana or the result picture's 14) and takes the
built-in texts."""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "make_content", os.path.join(HERE, "..", "..", "resources", "content", "make_content.py"))
mc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(mc)

failures = []
mc.check_kanahiroi(list(mc.KANAHIROI))  # exits on a fault

good = mc.KANAHIROI[0]
for at, mark in ((7, "、"), (14, "。"), (273, "。")):
    text = good[:at] + mark + good[at + 1:]
    texts = list(mc.KANAHIROI)
    texts[0] = text
    try:
        mc.check_kanahiroi(texts)
        failures.append("a %s at %d was taken" % (mark, at))
    except SystemExit as e:
        if "heads a column at %d" % at not in str(e):
            failures.append("a %s at %d: %s" % (mark, at, e))
# Just after a column head it may stand.
texts = list(mc.KANAHIROI)
i = next(i for i in range(1, len(good)) if i % 7 and good[i] not in "、。")
texts[0] = good[:i] + "、" + good[i + 1:]
try:
    mc.check_kanahiroi(texts)
except SystemExit as e:
    failures.append("a 、 at %d was refused: %s" % (i, e))

if failures:
    sys.exit("\n".join(failures))
print("ok")
