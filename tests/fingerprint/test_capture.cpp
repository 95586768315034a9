#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "FingerTestSupport.h"
#include "fingerprint/Fingrel.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"
#include "tests/support/ReaderFolder.h"
#include "tests/support/Waits.h"

using namespace fingertest;
namespace sim = fingersdk::sim;

namespace {

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        sim::RemoveReader();
        sim::ClearPresented();
        sim::ResetSensorSize();
        sim::SetExactImages(false);
        sim::WaitForPnpEvents();
    }
    void TearDown() override {
        sim::RemoveReader();
        sim::ClearPresented();
        sim::ResetSensorSize();
        sim::SetExactImages(false);
        sim::WaitForPnpEvents();
    }
    void Attach() {
        ASSERT_TRUE(sim::AttachReader(folder_.path()));
        sim::WaitForPnpEvents();
    }
    // Runs one enrolment of `finger`; returns the template (empty on failure).
    std::vector<uint8_t> Enrol(CFingrel& reader, int finger) {
        RecordingListener l;
        EXPECT_TRUE(reader.Impl->StartCapture(true, &l, 1000));
        for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(finger);
        Event e;
        EXPECT_TRUE(l.WaitFor("enrol", &e));
        reader.Impl->StopCapture();
        return e.a == 0 ? e.data : std::vector<uint8_t>{};
    }
    std::vector<uint8_t> Verify(CFingrel& reader, int finger) {
        RecordingListener l;
        EXPECT_TRUE(reader.Impl->StartCapture(false, &l, 100));
        sim::PresentFinger(finger);
        Event e;
        EXPECT_TRUE(l.WaitFor("verify", &e));
        reader.Impl->StopCapture();
        EXPECT_EQ(e.a | e.b | e.c, 0);
        return e.data;
    }
    TempFolder folder_;
};

TEST_F(Capture, NoReaderStartFailsAndLaterAttachReachesThatListener) {
    RecordingListener l;
    CFingrel reader;
    ASSERT_NE(reader.Impl, nullptr);
    EXPECT_EQ(reader.Impl->GetDeviceCount(), 0);
    EXPECT_FALSE(reader.Impl->StartCapture(true, &l, 1000));
    int32_t w = -1, h = -1;
    EXPECT_EQ(reader.Impl->GetImageBitmap(nullptr, &w, &h), nullptr);

    Attach();
    EXPECT_EQ(l.Count("attached"), 1);
    EXPECT_EQ(reader.Impl->GetDeviceCount(), 1);
    sim::RemoveReader();
    sim::WaitForPnpEvents();
    EXPECT_EQ(l.Count("detached"), 1);

    // After a stop the listener hears nothing more.
    reader.Impl->StopCapture();
    Attach();
    EXPECT_EQ(l.Count("attached"), 1);
}

TEST_F(Capture, EnrolmentReportsEverySampleAndYieldsTemplate) {
    Attach();
    RecordingListener l, l2;
    CFingrel reader;  // goes before its listeners
    ASSERT_TRUE(reader.Impl->StartCapture(true, &l, 1000));
    const int qualities[FT_ENROLMENT_SAMPLES] = {0, 2, 1, 4};
    for (int q : qualities) sim::PresentFinger(7, q);
    Event result;
    ASSERT_TRUE(l.WaitFor("enrol", &result));
    EXPECT_EQ(result.a, 0);
    EXPECT_EQ(result.b, FT_TEMPLATE_LENGTH);
    EXPECT_EQ(result.data.size(), size_t(FT_TEMPLATE_LENGTH));

    std::vector<Event> samples;
    for (const auto& e : l.Events())
        if (e.kind == "sample") samples.push_back(e);
    ASSERT_EQ(samples.size(), size_t(FT_ENROLMENT_SAMPLES));
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) {
        EXPECT_EQ(samples[i].a, qualities[i]);
        EXPECT_EQ(samples[i].b, i + 1);
    }
    EXPECT_EQ(l.Count("place"), 1);
    EXPECT_EQ(l.Count("image"), FT_ENROLMENT_SAMPLES);

    // A new capture counts from 1 again.
    ASSERT_TRUE(reader.Impl->StartCapture(false, &l2, 100));
    sim::PresentFinger(7, 3);
    Event s;
    ASSERT_TRUE(l2.WaitFor("sample", &s));
    EXPECT_EQ(s.a, 3);
    EXPECT_EQ(s.b, 1);
    ASSERT_TRUE(l2.WaitFor("verify"));
}

TEST_F(Capture, FailedOrMixedReadingsGiveNonZeroResults) {
    Attach();
    CFingrel reader;
    {
        RecordingListener l;
        ASSERT_TRUE(reader.Impl->StartCapture(true, &l, 1000));
        sim::PresentFinger(3);
        sim::PresentFinger(3, 0, FT_CAPTURE_BAD_SAMPLE);
        Event e;
        ASSERT_TRUE(l.WaitFor("enrol", &e));
        EXPECT_EQ(e.a, FT_CAPTURE_BAD_SAMPLE);
        EXPECT_EQ(l.Count("ui6"), 1);
        reader.Impl->StopCapture();  // before the listener goes
    }
    {
        RecordingListener l;
        ASSERT_TRUE(reader.Impl->StartCapture(true, &l, 1000));
        for (int f : {3, 3, 4, 3}) sim::PresentFinger(f);
        Event e;
        ASSERT_TRUE(l.WaitFor("enrol", &e));
        EXPECT_EQ(e.a, FT_CAPTURE_MISMATCH);
        reader.Impl->StopCapture();
    }
    {
        RecordingListener l;
        ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
        sim::PresentFinger(3, 0, FT_CAPTURE_BAD_SAMPLE);
        Event e;
        ASSERT_TRUE(l.WaitFor("verify", &e));
        EXPECT_NE(e.a | e.b | e.c, 0);
        reader.Impl->StopCapture();
    }
    {
        // The reader goes during a capture.
        RecordingListener l;
        ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
        ASSERT_TRUE(l.WaitFor("place"));
        sim::RemoveReader();
        Event e;
        ASSERT_TRUE(l.WaitFor("verify", &e));
        EXPECT_EQ(e.a, FT_CAPTURE_READER_GONE);
        reader.Impl->StopCapture();
    }
}

TEST_F(Capture, StopAndDestroyDuringCaptureSilenceTheListener) {
    Attach();
    RecordingListener l;
    {
        CFingrel reader;
        ASSERT_TRUE(reader.Impl->StartCapture(true, &l, 1000));
        sim::PresentFinger(5);
        ASSERT_TRUE(l.WaitFor("sample"));
        reader.Impl->StopCapture();
        const size_t before = l.Total();
        for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(5);
        sim::RemoveReader();
        Attach();
        EXPECT_EQ(l.Total(), before);
        EXPECT_EQ(l.Count("enrol"), 0);
        sim::ClearPresented();

        ASSERT_TRUE(reader.Impl->StartCapture(true, &l, 1000));
        ASSERT_TRUE(l.WaitFor("place", nullptr, 2));
    }  // destroyed while waiting for a finger
    const size_t before = l.Total();
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(5);
    sim::RemoveReader();
    Attach();
    EXPECT_EQ(l.Total(), before);
    EXPECT_EQ(l.Count("enrol"), 0);
}

// Writes an image under a hidden name and renames it in, as a copy lands whole.
void PlaceImage(const std::string& folder, const std::string& name, const std::string& bytes,
                bool old = false) {
    const std::string tmp = folder + "/." + name;
    {
        std::ofstream out(tmp, std::ios::binary);
        out << bytes;
    }
    if (old) {
        const timespec times[2] = {{1, 0}, {1, 0}};  // long before any capture
        utimensat(AT_FDCWD, tmp.c_str(), times, 0);
    }
    ASSERT_EQ(rename(tmp.c_str(), (folder + "/" + name).c_str()), 0);
}

// One of the sample prints that come with the reader ("a", "b", "c").
std::string PrintOf(const char* sample) {
    std::ifstream in(std::string(SOLVANE_RESOURCES_DIR "/fingerprints/finger-") + sample + ".pgm",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The reader a person uses: its folder comes and goes, images put into it are
// touches of the sensor, each read once.
TEST_F(Capture, TheFolderIsTheReaderAndAnImageInItIsOneTouch) {
    const std::string folder = folder_.path() + "/reader";
    sim::UseFolder(folder);
    RecordingListener l;
    CFingrel reader;
    EXPECT_EQ(reader.Impl->GetDeviceCount(), 0);
    EXPECT_FALSE(reader.Impl->StartCapture(false, &l, 100));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);  // plugged in
    ASSERT_TRUE(l.WaitFor("attached"));
    EXPECT_EQ(reader.Impl->GetDeviceCount(), 1);

    // An image left from before the capture is not its touch and stays; one
    // put in while it waits is read and taken away.
    PlaceImage(folder, "before.pgm", PrintOf("a"), true);
    ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
    ASSERT_TRUE(l.WaitFor("place"));
    EXPECT_EQ(l.Count("verify"), 0);
    PlaceImage(folder, "finger.pgm", PrintOf("a"));
    Event first;
    ASSERT_TRUE(l.WaitFor("verify", &first));
    EXPECT_EQ(first.a | first.b | first.c, 0);  // the SDK's reason comes first
    EXPECT_FALSE(Exists(folder + "/finger.pgm"));
    EXPECT_TRUE(Exists(folder + "/before.pgm"));
    EXPECT_EQ(l.Count("sample"), 1);
    ASSERT_EQ(unlink((folder + "/before.pgm").c_str()), 0);

    // Enrolment takes four touches; the same image four times is one finger,
    // whose template identifies that image and not another.
    TempFolder dbDir;
    CFingrelDB db;
    ASSERT_TRUE(db.Impl->OpenDB((dbDir.path() + "/DB/").c_str(), "Test"));
    RecordingListener enrol;
    ASSERT_TRUE(reader.Impl->StartCapture(true, &enrol, 1000));
    ASSERT_TRUE(enrol.WaitFor("place"));
    for (int i = 1; i <= FT_ENROLMENT_SAMPLES; ++i)
        PlaceImage(folder, "a" + std::to_string(i) + ".pgm", PrintOf("a"));
    Event templ;
    ASSERT_TRUE(enrol.WaitFor("enrol", &templ));
    ASSERT_EQ(templ.a, 0);
    uint32_t user = 0;
    ASSERT_TRUE(db.Impl->AddUser("9001", &user));
    ASSERT_TRUE(db.Impl->AddFinger(user, templ.data.data()));
    for (const char* finger : {"a", "b"}) {
        RecordingListener v;
        ASSERT_TRUE(reader.Impl->StartCapture(false, &v, 100));
        ASSERT_TRUE(v.WaitFor("place"));
        PlaceImage(folder, "touch.pgm", PrintOf(finger));
        Event e;
        ASSERT_TRUE(v.WaitFor("verify", &e));
        char name[80] = {};
        int32_t ignored = 0;
        EXPECT_EQ(db.Impl->IdentifyUser(e.data.data(), &ignored, name), *finger == 'a') << finger;
    }

    // A file that is not an image is a failed reading, and goes too: once the wait for a file
    // that may still be being written is over, on the reader's clock the test holds and moves.
    RecordingListener bad;
    ASSERT_TRUE(reader.Impl->StartCapture(false, &bad, 100));
    ASSERT_TRUE(bad.WaitFor("place"));
    sim::HoldReaderClock(true);
    struct Release {
        ~Release() { sim::HoldReaderClock(false); }
    } release;
    PlaceImage(folder, "photo.pgm", "not an image", true);
    const uint64_t asks = sim::FingerAsks();
    ASSERT_TRUE(solvane::test::WaitUntil(
        [&] { return bad.Count("verify") > 0 || sim::FingerAsks() >= asks + 8; }));
    sim::AdvanceReaderClock(std::chrono::milliseconds(2000));
    Event e;
    ASSERT_TRUE(bad.WaitFor("verify", &e));
    EXPECT_EQ(e.a, FT_CAPTURE_BAD_SAMPLE);
    EXPECT_FALSE(Exists(folder + "/photo.pgm"));

    // Unplugged while a capture waits: it ends, and the listener hears it.
    RecordingListener gone;
    ASSERT_TRUE(reader.Impl->StartCapture(false, &gone, 100));
    ASSERT_TRUE(gone.WaitFor("place"));
    ASSERT_TRUE(solvane::test::UnplugReaderFolder(folder));
    Event end;
    ASSERT_TRUE(gone.WaitFor("verify", &end));
    EXPECT_EQ(end.a, FT_CAPTURE_READER_GONE);
    ASSERT_TRUE(gone.WaitFor("detached"));
    EXPECT_EQ(reader.Impl->GetDeviceCount(), 0);
    reader.Impl->StopCapture();
}

// A PGM at the sensor size with a pattern that tells every pixel apart.
void WritePattern(const std::string& path, int rows, int columns) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << columns << " " << rows << "\n255\n";
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) out.put(static_cast<char>((x * 3 + y * 11) & 0xFF));
}

TEST_F(Capture, SensorImageIsBottomUpGreyWithWidthCutToMultipleOfFour) {
    const int rows = 20, columns = 254;
    sim::SetSensorSize(rows, columns);
    sim::SetExactImages(true);
    Attach();
    RecordingListener l;
    CFingrel reader;
    ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
    WritePattern(folder_.path() + "/42.pgm", rows, columns);  // a finger on the sensor
    ASSERT_TRUE(l.WaitFor("verify"));

    int32_t w = 0, h = 0;
    std::unique_ptr<FingrelBitmap> bmp(reader.Impl->GetImageBitmap(nullptr, &w, &h));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(w, 252);
    EXPECT_EQ(h, rows);
    EXPECT_EQ(bmp->header.size, 40u);
    EXPECT_EQ(bmp->header.width, 252);
    EXPECT_EQ(bmp->header.height, rows);
    EXPECT_EQ(bmp->header.planes, 1);
    EXPECT_EQ(bmp->header.bitCount, 24);
    EXPECT_EQ(bmp->header.compression, 0u);
    EXPECT_EQ(bmp->header.sizeImage, uint32_t(rows * 252 * 3));
    ASSERT_EQ(bmp->bits.size(), size_t(rows * 252 * 3));
    // Stored row r is the picture row r above the bottom; blue = green = red.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 252; ++c) {
            const int y = rows - 1 - r;
            const uint8_t expect = static_cast<uint8_t>((c * 3 + y * 11) & 0xFF);
            const uint8_t* px = &bmp->bits[(size_t(r) * 252 + c) * 3];
            ASSERT_EQ(px[0], expect) << r << "," << c;
            ASSERT_EQ(px[1], expect);
            ASSERT_EQ(px[2], expect);
        }
    // Each call renders a fresh bitmap; after a stop there is none.
    std::unique_ptr<FingrelBitmap> again(reader.Impl->GetImageBitmap(nullptr, &w, &h));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.get(), bmp.get());
    reader.Impl->StopCapture();
    EXPECT_EQ(reader.Impl->GetImageBitmap(nullptr, &w, &h), nullptr);
}

TEST_F(Capture, EnrolledFingerIsIdentifiedAndOthersAreNot) {
    TempFolder dbDir;
    Attach();
    CFingrel reader;
    CFingrelDB db;
    ASSERT_TRUE(db.Impl->OpenDB((dbDir.path() + "/DB/").c_str(), "Test"));
    const int fingers[] = {11, 12, 13};
    for (int f : fingers) {
        const auto templ = Enrol(reader, f);
        ASSERT_EQ(templ.size(), size_t(FT_TEMPLATE_LENGTH));
        uint32_t user = 0;
        ASSERT_TRUE(db.Impl->AddUser(std::to_string(100 + f).c_str(), &user));
        ASSERT_TRUE(db.Impl->AddFinger(user, templ.data()));
    }
    for (int f : fingers) {
        const auto features = Verify(reader, f);
        ASSERT_EQ(features.size(), size_t(FT_FEATURES_LENGTH));
        char name[80] = {};
        int32_t ignored = 0;
        ASSERT_TRUE(db.Impl->IdentifyUser(features.data(), &ignored, name)) << f;
        EXPECT_EQ(std::string(name), std::to_string(100 + f));
    }
    for (int stranger : {14, 99, 1234}) {
        const auto features = Verify(reader, stranger);
        char name[80] = {};
        int32_t ignored = 0;
        EXPECT_FALSE(db.Impl->IdentifyUser(features.data(), &ignored, name)) << stranger;
    }
}

}  // namespace
