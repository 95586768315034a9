// Who holds a finger, with templates enrolled from the sample prints through the simulated
// reader's folder, as a person enrols.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/Fingerholder.h"
#include "client/_datamoduledb.h"
#include "finger_helpers.h"

namespace sim = fingersdk::sim;
using client::FingerHeldByAnother;
using client::StoredFinger;

namespace {

class FingerHolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(sim::AttachReader(folder_.path().toStdString()));
        sim::WaitForPnpEvents();
    }
    void TearDown() override {
        sim::RemoveReader();
        sim::WaitForPnpEvents();
    }

    // One enrolment: the sample image put on the sensor for every reading.
    std::vector<uint8_t> Enrol(const char* sample) {
        fingerhelp::OneResult l;
        CFingrel reader;
        if (!reader.Impl->StartCapture(true, &l, 1000)) return {};
        const QString source = QStringLiteral(SOLVANE_RESOURCES_DIR "/fingerprints/") + sample;
        const QString target = folder_.path() + QStringLiteral("/finger.pgm");
        for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) {
            const uint64_t asked = sim::FingerAsks();
            if (!fingerhelp::PumpUntil([&] { return sim::FingerAsks() > asked; })) return {};
            if (!QFile::copy(source, target)) return {};
            if (!fingerhelp::PumpUntil([&] { return !QFile::exists(target); })) return {};
        }
        if (!l.Wait() || l.result != 0) return {};
        return l.data;
    }
    static std::string Hex(const std::vector<uint8_t>& t) {
        return client::EncodeHexTemplate(t.data(), t.size());
    }

    QTemporaryDir folder_;
};

TEST_F(FingerHolder, AnotherEnrolmentOfTheSameFingerNamesItsHolderOnly) {
    const std::vector<uint8_t> a1 = Enrol("finger-a.pgm"), a2 = Enrol("finger-a.pgm");
    const std::vector<uint8_t> b = Enrol("finger-b.pgm"), c = Enrol("finger-c.pgm");
    ASSERT_EQ(a1.size(), size_t(FT_TEMPLATE_LENGTH));
    ASSERT_EQ(b.size(), size_t(FT_TEMPLATE_LENGTH));
    ASSERT_EQ(c.size(), size_t(FT_TEMPLATE_LENGTH));
    ASSERT_NE(a1, a2);  // two readings, not one block stored twice
    EXPECT_TRUE(client::IsReaderTemplate(a1));

    std::vector<uint8_t> cut(a1.begin(), a1.end() - 1), notTemplate(a1);
    notTemplate[0] ^= 0xFF;
    const std::vector<StoredFinger> rows = {
        {11, ""},                // no finger yet
        {12, "zz"},              // not hex
        {13, Hex(cut)},          // shorter than a template
        {14, Hex(notTemplate)},  // not the reader's block
        {21, Hex(a1)},           // finger a
        {22, Hex(b)},            // finger b
        {23, Hex(a1) + "00FF"},  // finger a, more bytes after it: loads as a
    };
    struct Case {
        const char* what;
        const std::vector<uint8_t>& templ;
        int32_t self;
        std::optional<int32_t> holder;
    } const cases[] = {
        {"a by someone new", a2, 0, 21},
        {"a by its holder: the other holder of a", a2, 21, 23},
        {"b by someone new", b, 0, 22},
        {"b by its own holder", b, 22, std::nullopt},
        {"a finger nobody holds", c, 0, std::nullopt},
        {"not a template at all", notTemplate, 0, std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FingerHeldByAnother(rows, k.templ, k.self), k.holder) << k.what;
    EXPECT_EQ(FingerHeldByAnother({}, a2, 0), std::nullopt);
}

}  // namespace
