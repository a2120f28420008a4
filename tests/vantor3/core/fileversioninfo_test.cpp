#include "vantor3/core/fileversioninfo.h"

#include "vantor3/core/norvlog.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FileVersionInfo, LoadsTheCompiledBlock)
{
    FileVersionInfo info;
    ASSERT_TRUE(info.HasVersionInfo());
    EXPECT_FALSE(info.GetFileName().empty());
    EXPECT_EQ(info.GetTranslation(), 0x04E40409u);
    EXPECT_EQ(info.GetValue(0), "Norvek Inc");
    EXPECT_EQ(info.GetValue(6), "NorvPhoto");
    EXPECT_EQ(info.GetValue(2), info.GetProductVersionText());
    EXPECT_EQ(info.GetValue(7), info.GetProductVersionText());
    EXPECT_EQ(info.GetValue(11), "");
    EXPECT_EQ(info.GetValue(-1), "");
    EXPECT_EQ(info.GetValue(12), "");
    EXPECT_EQ(info.GetFixedInfo().signature, 0xFEEF04BDu);

    const FixedFileInfo& f = info.GetFixedInfo();
    char expected[64];
    std::snprintf(expected, sizeof expected, "%u.%u.%u.%u", f.productVersionMS >> 16, f.productVersionMS & 0xFFFF,
                  f.productVersionLS >> 16, f.productVersionLS & 0xFFFF);
    EXPECT_EQ(info.GetProductVersionText(), expected);
    EXPECT_EQ(info.GetProductVersionText().rfind(info.GetVersionText() + ".", 0), 0u);

    info.Release();
    EXPECT_FALSE(info.HasVersionInfo());
    EXPECT_EQ(info.GetValue(0), "");
    EXPECT_EQ(info.GetProductVersionText(), "");
    EXPECT_EQ(info.GetTranslation(), 0u);
    EXPECT_EQ(info.GetFileName(), "");
}

// The start of a block, byte by byte from the layout: magic, format 1, fixed length 52, length.
TEST(FileVersionInfo, BlockGoldenBytesAndRoundTrip)
{
    VersionBlockContent content;
    content.fixedInfo.signature = VersionBlockContent::kSignature;
    content.fixedInfo.productVersionMS = 0x00030001;
    content.fixedInfo.productVersionLS = 0x00020004;
    content.translations = {0x04E40409u};
    content.stringTables.push_back({"040904e4", {{"CompanyName", "Norvek Inc"}}});
    const std::vector<std::uint8_t> block = WriteVersionBlock(content);

    const std::vector<std::uint8_t> head = {'N', 'V', 'E', 'R', 1, 0, 52, 0,
                                            static_cast<std::uint8_t>(block.size()), 0, 0, 0,
                                            0xBD, 0x04, 0xEF, 0xFE};
    ASSERT_GE(block.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 16), head);
    // Translation right after the 52 fixed bytes: language 0x0409, code page 0x04E4.
    const std::vector<std::uint8_t> translation = {1, 0, 0x09, 0x04, 0xE4, 0x04};
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 64, block.begin() + 70), translation);

    std::string error;
    const auto parsed = ParseVersionBlock(block, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(WriteVersionBlock(*parsed), block);

    FileVersionInfo info;
    ASSERT_TRUE(info.Load(block, "/opt/norv/bin/NorvPhoto"));
    EXPECT_EQ(info.GetFileName(), "/opt/norv/bin/NorvPhoto");
    EXPECT_EQ(info.GetProductVersionText(), "3.1.2.4");
    EXPECT_EQ(info.GetVersionText(), "3.1.2");
    EXPECT_EQ(info.GetValue(0), "Norvek Inc");
    EXPECT_EQ(info.GetValue(1), "");  // missing entry
}

TEST(FileVersionInfo, DamagedBlockRefusedWithALogLine)
{
    class Recorder : public NorvLogSubscriber {
    public:
        void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
        {
            messages.push_back(message);
        }
        std::vector<std::string> messages;
    } rec;
    TheNorvLog().AddSubscriber(&rec);

    const std::vector<std::uint8_t> good = ProgramVersionBlock();
    std::vector<std::vector<std::uint8_t>> damaged;
    damaged.emplace_back(good.begin(), good.begin() + 10);      // too short
    damaged.emplace_back(good.begin(), good.end() - 1);         // cut short
    damaged.push_back(good);
    damaged.back()[0] = 'X';                                    // no version record
    damaged.push_back(good);
    damaged.back()[4] = 2;                                      // unknown format
    damaged.push_back(good);
    damaged.back()[12] = 0;                                     // wrong signature

    FileVersionInfo info;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        rec.messages.clear();
        EXPECT_FALSE(info.Load(damaged[i], "/opt/norv/bin/NorvPhoto")) << i;
        EXPECT_FALSE(info.HasVersionInfo()) << i;
        EXPECT_EQ(info.GetValue(0), "") << i;
        EXPECT_EQ(info.GetFileName(), "") << i;
        EXPECT_EQ(info.GetFixedInfo().productVersionMS, 0u) << i;
        ASSERT_EQ(rec.messages.size(), 1u) << i;
        EXPECT_NE(rec.messages[0].find("refused"), std::string::npos) << rec.messages[0];
    }
    TheNorvLog().RemoveSubscriber(&rec);
}

TEST(FileVersionInfo, BlockWithoutTranslationCountsAsNone)
{
    VersionBlockContent content = ProgramVersionContent();
    content.translations.clear();
    FileVersionInfo info;
    EXPECT_FALSE(info.Load(WriteVersionBlock(content), "/opt/norv/bin/NorvPhoto"));
    EXPECT_FALSE(info.HasVersionInfo());
    EXPECT_EQ(info.GetValue(0), "");
    EXPECT_EQ(info.GetProductVersionText(), "");
}
