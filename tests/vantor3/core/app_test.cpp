/*
 * Tests the application object from its edition letters through start-up checks to exit, together
 * with its stored profile, its recent files and the ordered registry of static initialisers. The
 * start-up tests wrap the application in TestApp, which records prompts and supplies a fixed
 * processor, then call InitInstance and compare the result with the recorded messages. Tests that
 * reach the registry or the single-instance guard first declare a ScopedUserFolders, which has to
 * outlive the application using it. The static initialiser tests share one registry for the whole
 * process, so they reset it before and after use.
 */
#include "vantor3/core/staticinit.h"
#include "vantor3/core/vantorapp.h"

#include "platform/win/registry.h"
#include "vantor3/core/norvlog.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// value() throws when Parse refuses the letters, so a mistyped edition fails the test at once
// instead of running it with some other edition.
CVantorEdition Edition(const char* letters)
{
    return CVantorEdition::Parse(letters).value();
}

// Four cores, eight logical processors and all five instruction sets, which is more than the two
// cores the start check asks for.
CCpuInfo GoodCpu()
{
    CCpuInfo::Features f;
    f.mmx = f.sse = f.sse2 = f.sse3 = f.ssse3 = true;
    return CCpuInfo(4, 8, f, "TestVendor", "Test CPU");
}

// An application with recorded prompts and a processor that passes the check.
struct TestApp {
    // The default name differs from the product name, so a message built from the display name can
    // be told from one with a fixed text. An empty name turns the single-instance guard off.
    explicit TestApp(const char* edition = "BCL", std::string displayName = "NorvPhoto Test")
        : app(Edition(edition), std::move(displayName))
    {
        app.SetPrompts(&prompts);
        // Replaces the detected processor, so the outcome of InitInstance does not depend on the
        // machine that runs the tests.
        app.SetCpuInfo(GoodCpu());
    }
    // Declared before app because app is given its address: members are destroyed in reverse
    // order, so the prompts outlive the application that uses them.
    RecordingPrompts prompts;
    CVantorApp app;
};

// ---- editions ----

struct EditionRow {
    const char* letters;
    bool b, c, d, e, f, g, h, i, j;
    // Answers derived from several letters. iOnly is true for BI but false for BGI, while fOrI is
    // true for both; photometry is true when K, L or M is present.
    bool iOnly, fOrI, dOrJ, dfiOrJ, photometry, k, l, m;
    // The system type is 6 for K, 7 for L, 8 for M and 0 without any of them. The frame resource
    // is 128 with both B and C, 201 with B alone and 200 without B, so CK gives 200 although it
    // has C.
    int systemType, frameResource;
};

TEST(VantorEdition, accessors_over_a_table_of_editions)
{
    const EditionRow rows[] = {
        // letters  B  C  D  E  F  G  H  I  J  Ionly FoI DoJ DFIJ Ph K  L  M  type res
        {"",        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,  0,  0,   0, 0, 0, 0, 0,   200},
        {"BCL",     1, 1, 0, 0, 0, 0, 0, 0, 0, 0,    0,  0,  0,   1, 0, 1, 0, 7,   128},
        {"BM",      1, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,  0,  0,   1, 0, 0, 1, 8,   201},
        {"CK",      0, 1, 0, 0, 0, 0, 0, 0, 0, 0,    0,  0,  0,   1, 1, 0, 0, 6,   200},
        {"BI",      1, 0, 0, 0, 0, 0, 0, 1, 0, 1,    1,  0,  1,   0, 0, 0, 0, 0,   201},
        {"BGI",     1, 0, 0, 0, 0, 1, 0, 1, 0, 0,    1,  0,  1,   0, 0, 0, 0, 0,   201},
        {"BCF",     1, 1, 0, 0, 1, 0, 0, 0, 0, 0,    1,  0,  1,   0, 0, 0, 0, 0,   128},
        {"BD",      1, 0, 1, 0, 0, 0, 0, 0, 0, 0,    0,  1,  1,   0, 0, 0, 0, 0,   201},
        {"BJ",      1, 0, 0, 0, 0, 0, 0, 0, 1, 0,    0,  1,  1,   0, 0, 0, 0, 0,   201},
        {"BE",      1, 0, 0, 1, 0, 0, 0, 0, 0, 0,    0,  0,  0,   0, 0, 0, 0, 0,   201},
        {"BCH",     1, 1, 0, 0, 0, 0, 1, 0, 0, 0,    0,  0,  0,   0, 0, 0, 0, 0,   128},
        {"bcdefghij", 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,  1,  1,  1,   0, 0, 0, 0, 0,   128},
    };
    for (const EditionRow& r : rows) {
        SCOPED_TRACE(r.letters);
        const CVantorApp app(Edition(r.letters));
        EXPECT_EQ(app.HasEditionFlagB(), r.b);
        EXPECT_EQ(app.HasTrackingFeatures(), r.b);
        EXPECT_EQ(app.HasBehaviorFeatures(), r.c);
        EXPECT_EQ(app.HasEditionFlagD(), r.d);
        EXPECT_EQ(app.IsOrbinLinked(), r.e);
        EXPECT_EQ(app.HasEditionFlagF(), r.f);
        EXPECT_EQ(app.Has3DFeatures(), r.g);
        EXPECT_EQ(app.HasEditionFlagH(), r.h);
        EXPECT_EQ(app.HasEditionFlagI(), r.i);
        EXPECT_EQ(app.GetFlag212(), r.i);
        EXPECT_EQ(app.HasEditionFlagJ(), r.j);
        EXPECT_EQ(app.HasEditionFlagIOnly(), r.iOnly);
        EXPECT_EQ(app.HasEditionFlagFOrI(), r.fOrI);
        EXPECT_EQ(app.HasEditionFlagDOrJ(), r.dOrJ);
        EXPECT_EQ(app.HasEditionFlagDFIOrJ(), r.dfiOrJ);
        EXPECT_EQ(app.IsPhotometrySystem(), r.photometry);
        EXPECT_EQ(app.IsTriggerBoxPhotometry(), r.k);
        EXPECT_EQ(app.IsThreeWavelengthPhotometry(), r.l);
        EXPECT_EQ(app.IsTwoWavelengthPhotometry(), r.m);
        EXPECT_EQ(app.GetSystemType(), r.systemType);
        EXPECT_EQ(app.GetMainFrameResourceId(), r.frameResource);
    }
}

TEST(VantorEdition, parse_refuses_unknown_letters_and_two_photometry_systems)
{
    // A, N and 1 are no edition letters. K, L and M exclude one another, so any two of them are
    // refused even when valid letters stand around them.
    for (const char* bad : {"A", "BN", "B1", "KL", "LM", "KM", "BCKLM"}) {
        std::string error;
        EXPECT_FALSE(CVantorEdition::Parse(bad, &error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Letters come back in a normal form: spaces dropped, upper case, in alphabetical order.
    // Editions can therefore be compared whatever way they were typed.
    EXPECT_EQ(CVantorEdition::Parse(" l c b ")->Letters(), "BCL");
    // A repeated letter collapses into one and does not count as two photometry systems.
    EXPECT_EQ(CVantorEdition::Parse("LL")->Letters(), "L");
}

TEST(VantorEdition, app_uses_the_built_in_edition_and_name)
{
    const CVantorApp app;
    EXPECT_EQ(app.GetEdition(), CVantorEdition::BuiltIn());
    EXPECT_EQ(app.GetDisplayName(), "NorvPhoto");
    // The build option reaches the program unchanged.
    EXPECT_EQ(CVantorEdition::BuiltIn(), CVantorEdition::Parse(CVantorEdition::BuiltInLetters()).value());
}

TEST(VantorEdition, setting_file_beside_the_program_overrides_and_refusals_fall_back)
{
    const struct {
        const char* label;
        const char* file; // null: no file
        // Expected return value of LoadInstalledEdition. It speaks for the edition only: the row
        // without a Flags line returns false and still takes the display name from the file.
        bool selected;
        const char* letters;
        const char* displayName;
    } cases[] = {
        {"NoFile", nullptr, false, "BCL", "NorvPhoto"},
        {"Flags", "; comment\r\nFlags=BCM\r\nDisplayName=Norvek Two\r\n", true, "BCM", "Norvek Two"},
        {"LfLinesAndCase", "flags = bcgi\n", true, "BCGI", "NorvPhoto"},
        // Flags that name no edition of the program are refused like unknown letters.
        {"EmptyFlags", "Flags=\n", false, "BCL", "NorvPhoto"},
        {"NoSuchEdition", "Flags=BC\n", false, "BCL", "NorvPhoto"},
        {"UnknownLetter", "Flags=BX\n", false, "BCL", "NorvPhoto"},
        {"TwoPhotometry", "Flags=KL\n", false, "BCL", "NorvPhoto"},
        {"NoFlagsLine", "DisplayName=Other\n", false, "BCL", "Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        norv::test::TempDir dir;
        // Binary mode writes the line ends exactly as the row spells them, so both CRLF and LF
        // files are covered.
        if (c.file)
            std::ofstream(dir / kEditionSettingFileName, std::ios::binary) << c.file;
        CVantorApp app;
        // The built-in letters are a build option, so the starting edition is set by hand; the
        // rows that fall back expect BCL whatever the build chose.
        app.SetEditionForTest(Edition("BCL"));
        const int logged = TheNorvLog().m_lastIndex.load();
        EXPECT_EQ(app.LoadInstalledEdition(dir.path()), c.selected);
        EXPECT_EQ(app.GetEdition().Letters(), c.letters);
        // True for a file that has a Flags line but was not accepted. A missing file or a missing
        // Flags line is no refusal, and no log entry is asked for there. Flags=BC lands here
        // although Parse accepts those letters: the setting file is held to a narrower rule.
        const bool refused = c.file && !c.selected && std::string(c.file).find("Flags=") != std::string::npos;
        if (refused) {
            // The index noted before the call must have grown; otherwise the message read next
            // would be an older entry. ASSERT leaves the test before that can happen.
            ASSERT_GT(TheNorvLog().m_lastIndex.load(), logged);
            EXPECT_NE(TheNorvLog().GetEntryMessage(TheNorvLog().m_lastIndex.load()).find("refused"), std::string::npos);
        }
        EXPECT_EQ(app.GetDisplayName(), c.displayName);
    }
}

// ---- start checks ----

TEST(VantorApp, init_instance_succeeds_and_sets_up_profile_and_recent_files)
{
    norv::test::ScopedUserFolders folders;
    TestApp t;
    bool loaderCalled = false;
    int resource = 0;
    // Stands in for creating the main window. It keeps the resource id it is given, and its true
    // result lets InitInstance succeed; BCL has both B and C, hence 128.
    t.app.SetMainFrameLoader([&](CVantorApp&, int id) {
        loaderCalled = true;
        resource = id;
        return true;
    });
    ASSERT_EQ(t.app.InitInstance(), TRUE);
    EXPECT_TRUE(t.prompts.shown.empty());
    EXPECT_EQ(t.app.GetRegistryKey(), "Norvek Inc");
    EXPECT_EQ(t.app.GetRecentFileList().GetSize(), 10);
    EXPECT_TRUE(loaderCalled);
    EXPECT_EQ(resource, 128);
    EXPECT_EQ(t.app.ExitInstance(), 0);
}

TEST(VantorApp, second_instance_gets_the_message_and_false)
{
    norv::test::ScopedUserFolders folders;
    // Two pipes keep the processes in step: the child reports on toParent that its start is done,
    // and waits on toChild until the parent has made its attempt.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    // The guard is tested between real processes, so the first instance lives in a forked child.
    // The folders object above exists before the fork, so both sides work with the same ones.
    const pid_t pid = fork();
    if (pid == 0) {
        // The first instance: holds the guard until the parent has tried.
        TestApp first;
        const char ok = first.app.InitInstance() == TRUE ? 'y' : 'n';
        (void)!write(toParent[1], &ok, 1);
        // Blocks until the parent writes its byte. Without this wait the child could exit and give
        // up the guard before the second instance has tried.
        char done;
        (void)!read(toChild[0], &done, 1);
        first.app.ExitInstance();
        // _exit ends the child without static destructors or exit handlers, so the copy of the
        // test program it inherited does no clean-up or reporting of its own.
        _exit(0);
    }
    char started = 0;
    // Returns only after the child has finished InitInstance, so the second instance below cannot
    // win the race for the guard.
    ASSERT_EQ(read(toParent[0], &started, 1), 1);
    ASSERT_EQ(started, 'y');

    TestApp second;
    EXPECT_EQ(second.app.InitInstance(), FALSE);
    const char done = 'd';
    (void)!write(toChild[1], &done, 1);
    int status = 0;
    // Waits until the child is really gone. The third instance further down expects a free guard,
    // and starting it earlier would make the result a matter of timing.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_EQ(second.prompts.shown.size(), 1u);
    EXPECT_EQ(second.prompts.shown[0].title, "NorvPhoto Test");
    EXPECT_EQ(second.prompts.shown[0].text,
              "An instance of NorvPhoto Test is already running.\nOnly one instance of NorvPhoto Test can run.");
    second.app.ExitInstance();

    // With the first instance gone, a new one starts.
    TestApp third;
    EXPECT_EQ(third.app.InitInstance(), TRUE);
    third.app.ExitInstance();
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

TEST(VantorApp, no_display_name_means_no_single_instance_guard)
{
    norv::test::ScopedUserFolders folders;
    // With an empty name both applications start in the same process, which the guard would
    // otherwise refuse. Messages still need a title, so GetMessageTitle falls back to the product
    // name.
    TestApp a("BCL", "");
    TestApp b("BCL", "");
    EXPECT_EQ(a.app.InitInstance(), TRUE);
    EXPECT_EQ(b.app.InitInstance(), TRUE);
    EXPECT_EQ(a.app.GetMessageTitle(), "NorvPhoto");
}

TEST(VantorApp, processor_check_refuses_with_the_reason)
{
    CCpuInfo::Features all;
    all.mmx = all.sse = all.sse2 = all.sse3 = all.ssse3 = true;
    CCpuInfo::Features noSsse3 = all;
    // Two sets are cleared because the message has to list every one that is missing, in its fixed
    // order: SSE3 before SSSE3.
    noSsse3.ssse3 = false;
    noSsse3.sse3 = false;
    const struct {
        // The default-made CCpuInfo of the last row counts as one core with no instruction sets,
        // so an unknown processor is refused for both reasons. The text also changes between 1
        // core and 4 cores.
        const char* label;
        CCpuInfo cpu;
        const char* message; // null: passes
    } cases[] = {
        {"Passes", CCpuInfo(2, 2, all), nullptr},
        {"OneCore", CCpuInfo(1, 1, all),
         "NorvPhoto Test needs a processor with at least two cores and the MMX, SSE, SSE2, SSE3 and SSSE3 "
         "instruction sets.\nThis processor has 1 core."},
        {"MissingSets", CCpuInfo(4, 4, noSsse3),
         "NorvPhoto Test needs a processor with at least two cores and the MMX, SSE, SSE2, SSE3 and SSSE3 "
         "instruction sets.\nThis processor has 4 cores and lacks SSE3, SSSE3."},
        {"Unknown", CCpuInfo(), 
         "NorvPhoto Test needs a processor with at least two cores and the MMX, SSE, SSE2, SSE3 and SSSE3 "
         "instruction sets.\nThis processor has 1 core and lacks MMX, SSE, SSE2, SSE3, SSSE3."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        norv::test::ScopedUserFolders folders;
        TestApp t;
        t.app.SetCpuInfo(c.cpu);
        EXPECT_EQ(t.app.InitInstance(), c.message ? FALSE : TRUE);
        if (c.message) {
            ASSERT_EQ(t.prompts.shown.size(), 1u);
            EXPECT_EQ(t.prompts.shown[0].title, "NorvPhoto Test");
            EXPECT_EQ(t.prompts.shown[0].text, c.message);
        } else {
            EXPECT_TRUE(t.prompts.shown.empty());
        }
        t.app.ExitInstance();
    }
}

TEST(VantorApp, detected_processor_has_at_least_one_core)
{
    const CCpuInfo& cpu = CCpuInfo::Current();
    EXPECT_GE(cpu.GetCoreCount(), 1);
    // Equality is allowed: a processor without hardware threads has as many logical processors as
    // cores.
    EXPECT_GE(cpu.GetLogicalProcessorCount(), cpu.GetCoreCount());
    EXPECT_FALSE(cpu.Describe().empty());
}

// Writes one installed-program entry of the kind FindInstalledPhotometryV1 looks through. The
// function returns void because ASSERT needs that; a failed assertion leaves this helper but not
// the test that called it.
void AddUninstallEntry(const char* key, const char* name, const char* version)
{
    HKEY h = nullptr;
    const std::string path = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(h, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                   static_cast<DWORD>(std::strlen(name) + 1));
    RegSetValueExA(h, "DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>(std::strlen(version) + 1));
    RegCloseKey(h);
}

TEST(VantorApp, photometry_v1_installed_refuses_the_multi_wavelength_editions)
{
    {
        norv::test::ScopedUserFolders folders;
        AddUninstallEntry("{other}", "Something Else", "1.0");
        AddUninstallEntry("{v2}", "NorvPhoto", "2.1.0");
        // Neither entry counts as version 1: one is another program, the other is NorvPhoto at
        // 2.1.0. The BCL application therefore starts, although it would be refused beside version
        // 1.
        EXPECT_FALSE(CVantorApp::FindInstalledPhotometryV1().has_value());
        TestApp t("BCL");
        EXPECT_EQ(t.app.InitInstance(), TRUE);
        t.app.ExitInstance();
    }
    for (const char* edition : {"BCL", "BM", "CK", "BC"}) {
        SCOPED_TRACE(edition);
        norv::test::ScopedUserFolders folders;
        AddUninstallEntry("{v1}", "NorvPhoto Photometry", "1.4.2");
        ASSERT_EQ(CVantorApp::FindInstalledPhotometryV1().value_or(""), "NorvPhoto Photometry");
        TestApp t(edition);
        // An edition is refused when it holds L or M. So BCL and BM stop with the message, while
        // CK starts beside version 1 although it is a photometry edition too, and BC starts as
        // well.
        const bool refused = std::string(edition).find_first_of("LM") != std::string::npos;
        EXPECT_EQ(t.app.InitInstance(), refused ? FALSE : TRUE);
        if (refused) {
            ASSERT_EQ(t.prompts.shown.size(), 1u);
            EXPECT_EQ(t.prompts.shown[0].text,
                      "Version 1 of the photometry software (NorvPhoto Photometry) is installed on this computer.\n"
                      "NorvPhoto Test cannot run beside it: uninstall it first.");
        }
        t.app.ExitInstance();
    }
}

TEST(VantorApp, trigger_box_check_runs_only_in_photometry_editions)
{
    for (const char* edition : {"BCL", "K", "BM", "BC", ""}) {
        SCOPED_TRACE(edition);
        norv::test::ScopedUserFolders folders;
        TestApp t(edition);
        int calls = 0;
        t.app.SetTriggerBoxFirmwareCheck([&calls](CVantorApp&) {
            ++calls;
            return false;
        });
        const bool photometry = t.app.IsPhotometrySystem();
        EXPECT_EQ(t.app.InitInstance(), photometry ? FALSE : TRUE);
        EXPECT_EQ(calls, photometry ? 1 : 0);
        t.app.ExitInstance();
    }
}

// ---- profile and recent files ----

TEST(VantorApp, profile_reads_defaults_and_round_trips_under_the_maker_key)
{
    norv::test::ScopedUserFolders folders;
    CVantorApp app(Edition("BCL"));
    // No registry key yet: defaults, writes fail.
    EXPECT_EQ(app.GetProfileInt("Settings", "Value", 42), 42u);
    EXPECT_EQ(app.WriteProfileInt("Settings", "Value", 1), FALSE);

    app.SetRegistryKey("Norvek Inc");
    EXPECT_EQ(app.GetAppRegistryPath(), "Software\\Norvek Inc\\NorvPhoto");
    // The default travels as a UINT, so -5 comes back as its unsigned equivalent 4294967291; a
    // caller that wants a negative value has to cast it back.
    EXPECT_EQ(app.GetProfileInt("Settings", "Missing", -5), static_cast<UINT>(-5));
    EXPECT_EQ(app.GetProfileString("Settings", "Missing", "dflt"), "dflt");
    std::vector<BYTE> bytes;
    EXPECT_FALSE(app.GetProfileBinary("Settings", "Missing", bytes));

    EXPECT_EQ(app.WriteProfileInt("Settings", "Value", 1234), TRUE);
    EXPECT_EQ(app.WriteProfileString("Settings", "Name", "Rig 2"), TRUE);
    // The zero byte at the front would cut the data short if it were handled as text, and 0xff
    // would show a sign error.
    const BYTE blob[] = {0, 1, 2, 0xff};
    EXPECT_EQ(app.WriteProfileBinary("Settings", "Blob", blob, sizeof(blob)), TRUE);
    EXPECT_EQ(app.GetProfileInt("Settings", "Value", 0), 1234u);
    EXPECT_EQ(app.GetProfileString("Settings", "Name"), "Rig 2");
    ASSERT_TRUE(app.GetProfileBinary("Settings", "Blob", bytes));
    EXPECT_EQ(bytes, std::vector<BYTE>(blob, blob + sizeof(blob)));
    // A value of another type gives the default.
    EXPECT_EQ(app.GetProfileInt("Settings", "Name", 9), 9u);

    // The values lie under HKEY_CURRENT_USER\Software\Norvek Inc\NorvPhoto\Settings.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvek Inc\\NorvPhoto\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // size goes in as the room in value and comes back as the number of bytes stored, so it has to
    // be set before the query.
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 1234u);
    RegCloseKey(key);

    // Deleting an entry and a section.
    EXPECT_EQ(app.WriteProfileString("Settings", "Name", nullptr), TRUE);
    EXPECT_EQ(app.GetProfileString("Settings", "Name", "gone"), "gone");
    // A null value deletes one entry, while a null entry name deletes the whole section. That is
    // why the integer Value, not named here, reads as its default afterwards.
    EXPECT_EQ(app.WriteProfileString("Settings", nullptr, nullptr), TRUE);
    EXPECT_EQ(app.GetProfileInt("Settings", "Value", 3), 3u);
}

TEST(RecentFileList, keeps_ten_newest_first_and_persists)
{
    norv::test::ScopedUserFolders folders;
    CRecentFileList list(10);
    // Twelve files go into a list of ten: file1 and file2 fall off the end, file12 stands at index
    // 0 and file3 at index 9.
    for (int i = 1; i <= 12; ++i)
        list.Add("/data/file" + std::to_string(i) + ".ktst");
    ASSERT_EQ(list.GetCount(), 10);
    EXPECT_EQ(list[0], "/data/file12.ktst");
    EXPECT_EQ(list[9], "/data/file3.ktst");
    // An index just past the end gives an empty string instead of failing.
    EXPECT_EQ(list[10], "");
    // A file already listed moves to the front; no duplicate.
    list.Add("/data/file5.ktst");
    // file5 stood at index 7. Moving it to the front shifts the seven entries before it down by
    // one and leaves file4 and file3 where they were, so nothing drops out.
    EXPECT_EQ(list.GetCount(), 10);
    EXPECT_EQ(list[0], "/data/file5.ktst");
    EXPECT_EQ(list[1], "/data/file12.ktst");
    EXPECT_EQ(list[9], "/data/file3.ktst");

    CVantorApp app(Edition("BCL"));
    app.SetRegistryKey("Norvek Inc");
    list.WriteList(app);
    // Entry names count from 1, so index 0 is stored as File1 and index 9 as File10.
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), "/data/file5.ktst");
    EXPECT_EQ(app.GetProfileString("Recent File List", "File10"), "/data/file3.ktst");
    CRecentFileList read(10);
    read.ReadList(app);
    EXPECT_EQ(read.Files(), list.Files());

    // A shorter list leaves no stale entries behind.
    CRecentFileList shorter(10);
    shorter.Add("/only.ktst");
    shorter.WriteList(app);
    read.ReadList(app);
    EXPECT_EQ(read.Files(), std::vector<std::string>{"/only.ktst"});

    // The application loads the list at start and writes it at the end.
    TestApp t;
    // TestApp has a different display name, yet it finds the list written through app. The profile
    // path is built from the registry key and the product name, not from the display name.
    ASSERT_EQ(t.app.InitInstance(), TRUE);
    EXPECT_EQ(t.app.GetRecentFileList()[0], "/only.ktst");
    t.app.AddToRecentFileList("/new.ktst");
    t.app.ExitInstance();
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), "/new.ktst");
    EXPECT_EQ(app.GetProfileString("Recent File List", "File2"), "/only.ktst");
}

TEST(VantorApp, frame_sizes_per_view)
{
    CVantorApp app(Edition("BCL"));
    EXPECT_EQ(app.GetFrameWidth(0), 640);
    EXPECT_EQ(app.GetFrameHeight(7), 480);
    app.SetFrameSize(3, 752, 480);
    EXPECT_EQ(app.FrameWidths()[3], 752);
    // Views run from 0 to 7. A read outside that range gives 0, while a view whose size was never
    // set reads 640 by 480.
    EXPECT_EQ(app.GetFrameWidth(8), 0);
    app.SetFrameSize(8, 1, 1); // ignored
    app.SetFrameSize(-1, 1, 1);
    EXPECT_EQ(app.GetFrameWidth(0), 640);
}

// ---- static initialisers ----

TEST(StaticInit, stages_run_in_order_whatever_the_registration_order)
{
    // The registry belongs to the process, so entries from elsewhere would show up in the order
    // compared below.
    ResetStaticInitializersForTest();
    std::vector<std::string> ran;
    // Makes an initialiser or finaliser that only notes its name. ran is captured by reference and
    // must outlive the registered steps, which is one reason for the reset at the end of the test.
    auto step = [&ran](const char* name) { return [&ran, name] { ran.push_back(name); }; };
    RegisterStaticInitializer(StaticInitStage::GlobalModelObjects, "experiments", step("experiments"),
                              step("~experiments"));
    RegisterStaticInitializer(StaticInitStage::TriggerBoxDriver, "trigbox", step("trigbox"), step("~trigbox"));
    RegisterStaticInitializer(StaticInitStage::Logger, "log", step("log"));
    RegisterStaticInitializer(StaticInitStage::ApplicationObject, "app", step("app"), step("~app"));
    RegisterStaticInitializer(StaticInitStage::GlobalModelObjects, "analysis", step("analysis"));
    // Stages decide the order first, and registration order only within a stage: experiments comes
    // before analysis because it was registered earlier, while log moves to the front although it
    // came third.
    EXPECT_EQ(StaticInitializerOrder(),
              (std::vector<std::string>{"Logger/log", "ApplicationObject/app", "TriggerBoxDriver/trigbox",
                                        "GlobalModelObjects/experiments", "GlobalModelObjects/analysis"}));
    RunStaticInitializers();
    RunStaticInitializers(); // once only
    EXPECT_EQ(ran, (std::vector<std::string>{"log", "app", "trigbox", "experiments", "analysis"}));
    // Once the initialisers have run, a new registration is turned down with false, since its turn
    // would never come.
    EXPECT_FALSE(RegisterStaticInitializer(StaticInitStage::Logger, "late", step("late")));
    ran.clear();
    RunStaticFinalizers();
    RunStaticFinalizers();
    // Finalisers run in the reverse order of the initialisers. analysis and log registered none,
    // so they leave no trace, and the second call adds nothing.
    EXPECT_EQ(ran, (std::vector<std::string>{"~experiments", "~trigbox", "~app"}));
    ResetStaticInitializersForTest();
}

TEST(StaticInit, a_throwing_initialiser_runs_the_finalisers_of_those_before_it)
{
    ResetStaticInitializersForTest();
    std::vector<std::string> ran;
    RegisterStaticInitializer(StaticInitStage::Logger, "log", [&] { ran.push_back("log"); }, [&] { ran.push_back("~log"); });
    // This step fails in the middle: log has already run by then and model has not started.
    RegisterStaticInitializer(StaticInitStage::FrontPanelDeviceList, "devices", [] { throw std::runtime_error("no list"); },
                              [&] { ran.push_back("~devices"); });
    RegisterStaticInitializer(StaticInitStage::GlobalModelObjects, "model", [&] { ran.push_back("model"); });
    EXPECT_THROW(RunStaticInitializers(), std::runtime_error);
    // The exception reaches the caller only after the completed steps are undone. The failing
    // step's own finaliser is skipped, because its initialiser never finished, and model never
    // appears.
    EXPECT_EQ(ran, (std::vector<std::string>{"log", "~log"}));
    ResetStaticInitializersForTest();
}

} // namespace
