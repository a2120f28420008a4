// Values out of range in a text settings file: each is refused with a problem line and not
// applied, and the rest of the file still loads.
#include "tests/vantor3/settings/textsettings_fixture.h"

#include <array>
#include <functional>

namespace {

class HostileTextValuesTest : public TextSettingsTest {};

// The opening of a view with one arena, to which each case appends its blocks. The rate test below
// searches for the text "0\t//Camera framerate", so that line must keep its wording.
const char* kArenaHead = "//Q 1101 View info\n"
                         "0\t//View num\n0\t//Src type\n0\t//Camera framerate\n1\t//Num arenas\n0.25\t//Arena transpar\n"
                         "0\t//Num zone sequences\n1\t//Num tracking events\n"
                         "//Q 1022 Arena\n"
                         "0\t//Arena index\nMy arena\t//Arena name\n1\t//Arena outline\n0\t//Arena fill\n"
                         "0 0 0\t//Arena outline color\n10 20 30\t//Arena fill color\n0\t//Arena grouped\n"
                         "1\t//Num shapes in arena\n1\t//Num zones in arena\n";

// The index is pasted in as text, so a case can write any number. The other values stay ordinary,
// which leaves the index as the one thing to refuse.
std::string Zone(const std::string& index)
{
    return "//Q 1076 Zone\n" + index +
           "\t//Zone index\nCorner\t//Zone name\n1\t//outline\n1\t//fill\n0 0 1\t//outline color\n"
           "5 6 7\t//fill color\n0\t//grouped\n0\t//hidden\n1200\t//threshold\n0\t//Num shapes in zone\n";
}

// Built like Zone: only the index varies between cases.
std::string Event(const std::string& index)
{
    return "//Q 1054 Tracking event\n" + index +
           "\t//index\nEnter\t//name\n1 2 3\t//color\n1\t//animation\n3\t//target\n90\t//angle threshold\n"
           "0\t//angle tolerance\n2.5\t//time threshold\n1\t//condition\n1\t//avcg\n2\t//led\n-1\t//marker\n"
           "0 1\t//v led\n0 1\t//v mrk\n0 1\t//led con\n0 1\t//mrk con\n"
           "-1\t//bit number\n2\t//signal type\n0.5\t//pulse duration\n";
}

// A circle that follows every hostile block shows that the reader went on.
const char* kTrailer = "//Q 1025 Circle shape\n0\t//for arena\n3\t//Operation\n320\t240\t100\t100\t0\t//shape\n";

// Each file is header, arena head, hostile blocks and trailer. For a bad shape, a count of 1 means
// that only the trailer's circle came in; 2 would mean the bad shape was taken too, and 0 that the
// reader stopped before the trailer.
TEST_F(HostileTextValuesTest, OutOfRangeValuesAreRefusedAndTheRestLoads)
{
    struct Case {
        const char* name;
        std::string blocks;
        int arenaShapes;  // with the trailer's circle
        // Left null for the shape cases, where the shape count already tells the result.
        std::function<void(QVX_SourceProcessor&)> check;
    };
    // One bad coordinate among three points costs the whole polygon. 1e38 is finite even as a
    // float but far beyond an int, so a test for infinity alone would let it pass; infPoly covers
    // the infinite value.
    const std::string bigPoly = "//Q 1028 Freehand\n0\t//for arena\n3\t//Operation\n0\t//angle\n"
                                "//Q 1029 Points\n3\t//count\n10\t10\n1e38\t20\n30\t40\n";
    const std::string infPoly = "//Q 1028 Freehand\n0\t//for arena\n3\t//Operation\n0\t//angle\n"
                                "//Q 1029 Points\n3\t//count\n10\t10\ninf\t20\n30\t40\n";
    const Case cases[] = {
        {"NaN circle", "//Q 1025 Circle shape\n0\n3\nnan\t240\t200\t200\t0\n", 1, nullptr},
        {"huge circle", "//Q 1025 Circle shape\n0\n3\n320\t240\t1e38\t200\t0\n", 1, nullptr},
        {"inf ellipse", "//Q 1026 Ellipse shape\n0\n3\n320\t240\t20\tinf\t0\n", 1, nullptr},
        {"huge rectangle angle", "//Q 1027 Rect shape\n0\n3\n320\t240\t20\t20\t1e30\n", 1, nullptr},
        {"polygon point 1e38", bigPoly, 1, nullptr},
        {"polygon point inf", infPoly, 1, nullptr},
        {"zone number INT_MAX", Zone("2147483647"), 1,
         [](QVX_SourceProcessor& p) {
             // Only the number is refused, not the zone. This ASSERT leaves just the lambda,
             // before GetZone(0) is used on an empty list, and the remaining cases still run.
             ASSERT_EQ(p.GetZoneCount(), 1);
             // The index counts from 0 and the code from 1, so the first zone has index 0 and a
             // code ending in 1.
             EXPECT_EQ(p.GetZone(0)->index, 0);  // its place in the list
             EXPECT_EQ(p.GetZone(0)->code, "ZS1.1");
         }},
        {"zone number negative", Zone("-5"), 1,
         [](QVX_SourceProcessor& p) {
             ASSERT_EQ(p.GetZoneCount(), 1);
             EXPECT_EQ(p.GetZone(0)->code, "ZS1.1");
         }},
        {"event number INT_MAX", Event("2147483647"), 1,
         [](QVX_SourceProcessor& p) {
             ASSERT_EQ(p.GetEventCount(), 1);
             EXPECT_EQ(p.GetEvent(0)->number, 0);
         }},
        {"dynamic zone number INT_MAX",
         "//Q 1077 Dynamic zone\n2147483647\t//index\nMoving\t//name\n1\n0\n0 0 1\n5 6 7\n30\t//threshold\n"
         "1\t//led\n-1\t//marker\n0\t//Num shapes in zone\n",
         1,
         [](QVX_SourceProcessor& p) {
             ASSERT_EQ(p.GetZoneCount(), 1);
             EXPECT_EQ(p.GetZone(0)->code, "ZD1.1");
         }},
        {"sequence number INT_MAX",
         "//Q 1030 Zone sequence\n1\t//num\n2147483647\t//index\nSeq\n1\n0\n1 2 3\n4 5 6\n0\t//zone\n", 1,
         [](QVX_SourceProcessor& p) {
             ASSERT_EQ(p.GetSequenceCount(), 1);
             EXPECT_EQ(p.GetSequence(0)->label, "SQ1.1");
         }},
        {"bar ends that overflow", "//Q 1011 One bar\n2147483647\t0\t-2147483648\t0\n10\n", 1,
         [](QVX_SourceProcessor& p) { EXPECT_EQ(p.GetOneBarEnds(), (std::array<int, 4>{0, 0, 0, 0})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties slot 0, so that shapes, zones, events and sequences of the previous case do not
        // enter this one's counts.
        ClearScene(1);
        // A known start for the bar case: zeros afterwards mean that the file's ends were not
        // stored. Their distance, 2147483647 - (-2147483648) = 4294967295, does not fit a 32-bit
        // int.
        P()->SetOneBarEnds(0, 0, 0, 0);
        // The load succeeds although a value is refused; the refusal shows only in the reader's
        // problem lines.
        ASSERT_TRUE(
            LoadTextSettingsFile(reader, Write(std::string(kHeader) + kArenaHead + c.blocks + kTrailer), options, current));
        EXPECT_FALSE(reader.Refused().empty());
        QVX_Arena* a = P()->GetArena();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetShapeCount(), c.arenaShapes);
        for (int k = 0; k < a->GetShapeCount(); ++k) {
            const QVX_Shape* s = a->GetShape(k);
            EXPECT_LE(std::abs(s->right), 100000);
            EXPECT_LE(std::abs(s->left), 100000);
        }
        if (c.check)
            c.check(*P());
    }
}

TEST_F(HostileTextValuesTest, ImplausibleFrameSizesAndRatesAreNotApplied)
{
    // 15 and 16385 come with an ordinary height, so the width alone must cause the refusal. The
    // product of the two largest values would overflow a 32-bit int.
    for (const char* size : {"0\n0\n", "1\n1\n", "15\n480\n", "-320\n-240\n", "2000000000\n2000000000\n", "16385\n480\n"}) {
        SCOPED_TRACE(size);
        // The fake keeps adding to this list, so it is emptied before each size.
        steps.announced.clear();
        const std::string text = std::string(kHeader) + "//Q 1039 Frame size\n" + size;
        ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
        EXPECT_TRUE(reader.FrameSizeRefused());
        EXPECT_FALSE(reader.Refused().empty());
        EXPECT_EQ(reader.frameWidth, 640);
        EXPECT_EQ(reader.frameHeight, 480);
        EXPECT_TRUE(steps.announced.empty()) << "a frame no camera delivers is never announced";
        EXPECT_EQ(P()->GetFrameWidth(), 640);
        // The scans take such a file for one that fits no source.
        std::FILE* f = std::fopen(Write(text).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Drops what the load left in the reader, and so comes before checkPass is set. The header
        // is then read from the same open file ahead of the frame check.
        reader.Reset();
        reader.checkPass = 1;
        int n = 0, m = 0;
        reader.ReadHeader(f, n, m);
        EXPECT_EQ(reader.CheckFrameSizeOrScaled(f), 2);
        std::fclose(f);
    }
    // A frame size the cameras allow is still taken.
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + "//Q 1039 Frame size\n320\n240\n"), options,
                                     current));
    // The same reader has just refused six sizes, so the flag must not carry over from one load to
    // the next.
    EXPECT_FALSE(reader.FrameSizeRefused());
    EXPECT_EQ(reader.frameWidth, 320);

    // So is a view's rate of 2,000,000,000.
    {
        std::string view = kArenaHead;
        // Searching with the label finds the right 0 among several in the text, and the length 1
        // replaces that digit alone.
        view.replace(view.find("0\t//Camera framerate"), 1, "2000000000");
        ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + view), options, current));
        EXPECT_EQ(P()->GetFrameRate(), 25) << "the header's rate, not the view's";
        ASSERT_FALSE(reader.Refused().empty());
        EXPECT_NE(reader.Refused()[0].find("block 1101: frame rate 2000000000"), std::string::npos) << reader.Refused()[0];
    }

    // A header rate of 2,000,000,000 frames per second is refused; the source keeps its rate.
    std::string header = kHeader;
    header.replace(header.find("25\t//Camera framerate"), 2, "2000000000");
    // Taken just before the load, so the comparison holds for whatever rate the earlier loads left
    // in the source.
    const int before = P()->GetFrameRate();
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(header), options, current));
    EXPECT_EQ(P()->GetFrameRate(), before);
    EXPECT_FALSE(reader.Refused().empty());
}

}  // namespace
