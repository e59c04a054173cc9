// The data file: record format, the loader's dialogue and deletions, appends,
// and that no failure or crash leaves the file half-written.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "model/datafile_testing.h"
#include "model/record.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/datafile.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/locos.h"
#include "tests/support/screen.h"
#include "tests/support/screen_counts.h"
#include "tests/support/screenshot.h"

namespace
{

// The file text of these records, as the writer puts them.
std::string records(const std::vector<locodata>& v)
{
    // Concatenates format_record for each loco, so expected files are built in the writer's own
    // spelling and compared byte for byte.
    std::string s;
    for (const locodata& r : v)
        s += format_record(r);
    return s;
}

// Four distinct locos A, B, C, D in file order.
std::vector<locodata> four()
{
    // Each has its own pk, so the records differ in more than the title.
    return {loco_named("A", 1001), loco_named("B", 1002), loco_named("C", 1003),
            loco_named("D", 1004)};
}

// Whether this directory's file system has unnamed temporary files.
bool has_unnamed_files()
{
    // Asks for an O_TMPFILE in the current directory; where the file system lacks support the open
    // fails, and callers then skip the steps only the unnamed-temporary path takes.
    int fd = open(".", O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// n locos titled L1, L2, ... with pk 1000, 1001, ...
std::vector<locodata> first(int n)
{
    std::vector<locodata> v;
    for (int i = 0; i < n; i++)
        v.push_back(loco_named(("L" + std::to_string(i + 1)).c_str(), 1000 + i));
    return v;
}

class ShellDataFile : public ::testing::Test
{
  protected:
    // Each test starts headless with the default loco in x and no fault seam, so a seam installed
    // by an earlier test never reaches this one.
    void SetUp() override
    {
        headless_start();
        use_default_loco();
        datafile_fault = nullptr;
    }
    // Cleared again so a seam set inside a test does not affect whatever runs next in the process.
    void TearDown() override { datafile_fault = nullptr; }
    temp_cwd dir;
};

} // namespace

TEST_F(ShellDataFile, DefaultLocoRoundTripsExactly)
{
    // The name is given in upper case, yet with no file present the file created is lower-case
    // vorndata and nothing else.
    append("VORNDATA");
    EXPECT_EQ(slurp("vorndata"), default_loco_text());
    EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"});

    // pk is zeroed first so the load is seen to overwrite it.
    x->pk = 0;
    input("vorndata");
    locodata want = loco_named("De_Glehn_compound");
    // memcmp compares every byte of the record, so the loaded copy must match the freshly built
    // one in full, not only field by field.
    EXPECT_EQ(std::memcmp(x, &want, sizeof want), 0);
    EXPECT_EQ(headless_console(), ""); // one record: no dialogue
}

TEST_F(ShellDataFile, AppendAfterMissingFinalLineEndStartsANewLine)
{
    std::string a = format_record(loco_named("A"));
    // Drops the final newline, so the appended record must begin by starting a new line.
    a.pop_back();
    spit("vorndata", a);
    *x = loco_named("B");
    append("VORNDATA");
    EXPECT_EQ(slurp("vorndata"), a + "\n" + format_record(loco_named("B")));

    // Selecting record 2 and loading it confirms the appended text reads as a record of its own.
    headless_push_keys("2\rL");
    input("vorndata");
    EXPECT_STREQ(x->name, "B");
}

TEST_F(ShellDataFile, AppendToAFileThatEndsWellAddsOnlyTheRecord)
{
    spit("vorndata", records({loco_named("A")}));
    *x = loco_named("B");
    ASSERT_TRUE(exists("vorndata"));
    append("vorndata");
    EXPECT_EQ(slurp("vorndata"), records({loco_named("A"), loco_named("B")}));
}

TEST_F(ShellDataFile, NonFiniteItemsEndTheReading)
{
    // Each word replaces the yg field of the second record; 1e999 overflows a double, and the
    // others parse as non-finite values.
    const struct {
        const char* word;
        const char* why;
    } cases[] = {
        {"nan", "is not a number"}, {"inf", "is not a number"},   {"-inf", "is not a number"},
        {"NAN", "is not a number"}, {"1e999", "is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::string bad = format_record(loco_named("B"));
        // The first occurrence of 348.000000 in B's text is the field the expected message names
        // as item 3.
        bad.replace(bad.find("348.000000"), 10, c.word);
        std::string text = format_record(loco_named("A")) + bad;
        spit("vorndata", text);
        headless_clear_console();
        // One key is queued only to show the loader waits for none: it is still there afterwards.
        headless_push_keys(" ");
        input("vorndata");
        EXPECT_STREQ(x->name, "A"); // the only readable record: loaded without a dialogue
        // Where the reading stopped is said, and no key is waited for.
        EXPECT_EQ(headless_console(),
                  "reading stopped at record 2: item 3 (yg) " + std::string(c.why) + "\n");
        EXPECT_EQ(headless_keys_waiting(), 1);
        (void)getch(); // the key is left for what comes next
        EXPECT_EQ(slurp("vorndata"), text);
    }
}

TEST_F(ShellDataFile, OneRecordIsLoadedWithoutDialogueAndFileUntouched)
{
    // Spacing and number formats other than the writer's are read and left alone.
    std::string text = "Solo  1 348 1.31e3 1390 1160\t1120 400 390 320 2200 0 260 90 60 27 75 775 "
                       "500 370 680 280 1313.1828\n\n";
    spit("vorndata", text);
    input("vorndata");
    EXPECT_STREQ(x->name, "Solo");
    EXPECT_EQ(x->piston, 1);
    EXPECT_EQ(x->pk, 1310);
    EXPECT_EQ(x->ro, 1313.1828);
    EXPECT_EQ(headless_console(), "");
    EXPECT_EQ(slurp("vorndata"), text);
}

// The selection dialogue as a table: keys typed, what is loaded, what the
// console shows, and what the file holds afterwards (indices into the locos).
struct dialogue_case {
    // Label turned into the test name by the generator below.
    const char* what;
    // How many of four()'s records, from the front, the file starts with.
    int in_file;
    const char* keys;
    const char* loaded;
    // Indices into those records, in order, giving the file expected after the dialogue.
    std::vector<int> file_after;
    // Substrings the console must contain.
    std::vector<const char*> console_has;
};

// Derives from ShellDataFile so every case gets the same headless SetUp and temporary directory.
class ShellDialogue : public ShellDataFile, public ::testing::WithParamInterface<dialogue_case>
{
};

TEST_P(ShellDialogue, LoadsAndRewritesAsTyped)
{
    const dialogue_case& c = GetParam();
    std::vector<locodata> all = four();
    // Keeps the first in_file of A, B, C, D.
    all.resize(c.in_file);
    std::string before = records(all);
    spit("vorndata", before);
    headless_push_keys(c.keys);

    input("vorndata");

    EXPECT_STREQ(x->name, c.loaded);
    std::vector<locodata> after;
    for (int i : c.file_after)
        after.push_back(all[i]);
    EXPECT_EQ(slurp("vorndata"), records(after));
    for (const char* s : c.console_has)
        EXPECT_NE(headless_console().find(s), std::string::npos) << "missing: " << s;
    // Every queued key must be consumed: a leftover would mean the dialogue ended earlier than the
    // keys expect.
    EXPECT_EQ(headless_keys_waiting(), 0);
    EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"}); // no temporary file left
}

// Keys: a number and Enter selects, then L or D in either case loads or deletes, and after a
// deletion the renumbered list is asked again. In "delete last of three", 3 then D removes C and 1
// then L loads A, leaving A and B. In "wrong choice keys ignored", x and q are passed over, D
// deletes A, and B, now the only record, is loaded without another prompt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellDialogue,
    ::testing::Values(
        dialogue_case{
            "load second",
            2,
            "2\rl",
            "B",
            {0, 1},
            {"Files available are:-\n\n1 A\n2 B\n\nselect loco\t", "\nLoad or Delete?\n\n"}},
        dialogue_case{"delete first of two", 2, "1\rd", "B", {1}, {}},
        dialogue_case{"delete last of three", 3, "3\rD1\rL", "A", {0, 1}, {"1 A\n2 B\n\nselect"}},
        dialogue_case{"delete middle", 3, "2\rD2\rL", "C", {0, 2}, {"1 A\n2 C\n\nselect"}},
        dialogue_case{"delete two of four", 4, "1\rD1\rD2\rL", "D", {2, 3}, {}},
        dialogue_case{"zero",
                      2,
                      "0\r1\rL",
                      "A",
                      {0, 1},
                      {"select loco\tselection doesn't exist, try again\t"}},
        dialogue_case{
            "above count", 2, "3\r1\rL", "A", {0, 1}, {"selection doesn't exist, try again\t"}},
        dialogue_case{
            "negative", 2, "-1\r2\rL", "B", {0, 1}, {"selection doesn't exist, try again\t"}},
        dialogue_case{"letter", 2, "x\r2\rL", "B", {0, 1}, {"select loco\tTry again\n"}},
        dialogue_case{"letters after a number", 2, "2abc\rL", "B", {0, 1}, {}},
        dialogue_case{"empty lines are no answer", 2, "\r\r  \r2\rL", "B", {0, 1}, {}},
        dialogue_case{"huge number",
                      2,
                      "99999999999999999999\r1\rL",
                      "A",
                      {0, 1},
                      {"selection doesn't exist, try again\t"}},
        dialogue_case{"wrong choice keys ignored", 2, "1\rxq\rD", "B", {1}, {}}),
    [](const ::testing::TestParamInfo<dialogue_case>& i) {
        // Test parameter names may contain only letters, digits and underscores, so every other
        // character of the label becomes an underscore.
        std::string n = i.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(ShellDataFile, DeletionShowsTheListRenumbered)
{
    spit("vorndata", records(four()));
    // Deletes D, then loads A from the list of three.
    headless_push_keys("4\rD1\rL");
    input("vorndata");
    // The renumbered list of three follows the question at once.
    EXPECT_NE(headless_console().find("\nLoad or Delete?\n\nFiles available are:-\n\n"
                                      "1 A\n2 B\n3 C\n\nselect loco\t"),
              std::string::npos);
}

TEST_F(ShellDataFile, TwelveRecordsOfferNineAndKeepAllOthersOnDeletion)
{
    std::vector<locodata> all = first(12);
    // The unread tail in a spelling of its own: kept byte for byte.
    std::string tail = "L10 -1 348 1.31e3 1390 1160 1120 400 390 320 2200 0 260 90 60 27 75 775 "
                       "500 370 680 280 1313.1828\r\n" +
                       records({all[10], all[11]});
    // The first nine in the writer's spelling, followed by the tail that is never offered.
    spit("vorndata", records(std::vector<locodata>(all.begin(), all.begin() + 9)) + tail);
    // Deletes L1, then loads the new first entry, L2.
    headless_push_keys("1\rD1\rL");
    input("vorndata");

    const std::string& con = headless_console();
    EXPECT_NE(con.find("8 L9\n"), std::string::npos); // renumbered after the deletion
    // Eight remain offered after the deletion; L10 is not moved up into the ninth place.
    EXPECT_EQ(con.find("9 L10"), std::string::npos);
    EXPECT_STREQ(x->name, "L2");
    // L2 to L9 are rewritten, followed by the tail exactly as it was.
    EXPECT_EQ(slurp("vorndata"),
              records(std::vector<locodata>(all.begin() + 1, all.begin() + 9)) + tail);
}

TEST_F(ShellDataFile, NineRecordsAreOfferedAndTheRestCounted)
{
    struct count_case {
        int records;
        const char* after_list; // between the ninth title and the prompt
    };
    // The count of records beyond the ninth; with 9 records no count line appears.
    const count_case cases[] = {
        {9, ""},
        {10, "1 more record in the file is not offered\n"},
        {12, "3 more records in the file are not offered\n"},
    };
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.records);
        // An unreadable record after them is not counted.
        spit("vorndata", records(first(c.records)) + "junk\n" + records(first(1)));
        headless_clear_console();
        // 10 is beyond the nine offered and is refused; 9 then loads L9.
        headless_push_keys("10\r9\rL");
        input("vorndata");
        // The unreadable record is named under the count, by its place in the file.
        const std::string stopped =
            "reading stopped at record " + std::to_string(c.records + 1) +
            ": item 2 (piston) is not an integer: a title is one word of at most 19 characters, "
            "so a title with a space in it reads as two items\n";
        // Everything before the first "select": the list, the count line, the line saying where
        // reading stopped, and an empty line.
        EXPECT_EQ(headless_console().substr(0, headless_console().find("select")),
                  "Files available are:-\n\n1 L1\n2 L2\n3 L3\n4 L4\n5 L5\n6 L6\n7 L7\n8 L8\n9 "
                  "L9\n" +
                      std::string(c.after_list) + stopped + "\n");
        EXPECT_NE(headless_console().find("select loco\tselection doesn't exist"),
                  std::string::npos);
        EXPECT_STREQ(x->name, "L9");
    }
}

TEST_F(ShellDataFile, DosLineEndsAreRead)
{
    std::string text = records({loco_named("A"), loco_named("B")});
    std::string dos;
    for (char c : text)
        dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    spit("vorndata", dos);
    headless_push_keys("2\rL");
    input("vorndata");
    EXPECT_STREQ(x->name, "B");
    // ro is the last item of the record, so the carriage return before the line end must not spoil
    // it.
    EXPECT_EQ(x->ro, 1313.1828);
    // Loading alone does not rewrite the file.
    EXPECT_EQ(slurp("vorndata"), dos);
}

TEST_F(ShellDataFile, LongTitleEndsTheReadingAndSurvivesARewrite)
{
    std::string longone = format_record(loco_named("C"));
    // Replacing the one-letter title gives a 25-character title, over the 19 allowed, so reading
    // stops at record 3.
    longone.replace(0, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    std::string text = records({loco_named("A"), loco_named("B")}) + longone;
    spit("vorndata", text);
    // Deletes A; B is then the only readable record and is loaded with no further prompt.
    headless_push_keys("1\rD");
    input("vorndata");
    EXPECT_STREQ(x->name, "B");
    // The unreadable record is kept byte for byte after the rewritten B.
    EXPECT_EQ(slurp("vorndata"), format_record(loco_named("B")) + longone);
}

TEST_F(ShellDataFile, RewriteThroughASymbolicLinkKeepsTheLink)
{
    ASSERT_EQ(mkdir("store", 0755), 0);
    spit("store/locos", records(four()));
    // vorndata is a symbolic link into store.
    ASSERT_EQ(symlink("store/locos", "vorndata"), 0);
    headless_push_keys("1\rD1\rL");
    input("vorndata");
    struct stat st;
    // lstat, not stat, so the link itself is inspected: after the rewrite it must still be a link.
    ASSERT_EQ(lstat("vorndata", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The target received the rewrite: A is deleted, B to D are kept.
    EXPECT_EQ(slurp("store/locos"), records({four()[1], four()[2], four()[3]}));
}

TEST_F(ShellDataFile, NineteenCharacterTitleIsRead)
{
    // Nineteen characters is the longest title that is read.
    spit("vorndata", records({loco_named("ABCDEFGHIJKLMNOPQRS")}));
    input("vorndata");
    EXPECT_STREQ(x->name, "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(ShellDataFile, MissingFileGivesDefaultsAndCreatesNothing)
{
    // pk is zeroed so the default 1310 is seen to be restored.
    x->pk = 0;
    headless_push_keys(" ");
    input("vorndata");
    EXPECT_EQ(headless_console(),
              "cannot open file vorndata\ndefault values will be used\nany key to continue");
    EXPECT_EQ(x->pk, 1310);
    EXPECT_EQ(headless_keys_waiting(), 0);
    // A missing file is not created by loading.
    EXPECT_TRUE(dir_names().empty());
}

// The loader reads only a regular file of at most 16 MiB, as every reader of
// the data file does: a FIFO of that name would hang the start, a huge file
// would be read whole.
TEST_F(ShellDataFile, LoaderRefusesFilesThatAreNotDataFiles)
{
    // Each case runs in its own temp_cwd, so the FIFO and the large file never share a directory.
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "17 MiB");
        temp_cwd inner;
        if (fifo) {
            ASSERT_EQ(mkfifo("vorndata", 0600), 0);
        } else {
            spit("vorndata", "");
            // 17 MiB, one more than the 16 MiB limit.
            ASSERT_EQ(truncate("vorndata", 17L << 20), 0); // sparse: no disk used
        }
        // The load runs in a child so that a hang on the FIFO cannot stop the test process; the
        // parent only inspects the exit status.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(10); // a hang fails the test instead of stalling it
            headless_push_keys(" ");
            input("vorndata");
            // _exit ends the child without running atexit handlers or flushing stdio, so only the
            // status reports back: 0 when both the refusal message and the default pk were seen.
            _exit(headless_console() == "cannot open file vorndata\ndefault values will be "
                                        "used\nany key to continue" &&
                          x->pk == 1310
                      ? 0
                      : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by the alarm has not exited normally, so a hang fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST_F(ShellDataFile, FileWithoutReadableRecordGivesDefaultsUntouched)
{
    // An empty file, only blank lines, a record cut short after pk, and a DOS end-of-file byte
    // before a two-word title.
    const struct {
        const char* text;
        const char* stopped; // the line saying where reading stopped, if it did
    } cases[] = {
        {"", ""},
        {"\n \r\n", ""},
        {"junk 1 2 3\n", "reading stopped at record 1: record ends after item 4 (pk)\n"},
        {"\x1a\r\nSolo x\r\n",
         "reading stopped at record 1: item 2 (piston) is not an integer: a title is one word of "
         "at most 19 characters, so a title with a space in it reads as two items\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        spit("vorndata", c.text);
        headless_clear_console();
        x->pk = 0;
        headless_push_keys(" ");
        input("vorndata");
        // Each case must name the file, say where reading stopped when it did, fall back to
        // defaults and wait for one key.
        EXPECT_EQ(headless_console(), "no readable loco in vorndata\n" + std::string(c.stopped) +
                                          "default values will be used\nany key to continue");
        EXPECT_EQ(headless_keys_waiting(), 0);
        EXPECT_EQ(x->pk, 1310);
        // The file is not rewritten.
        EXPECT_EQ(slurp("vorndata"), c.text);
    }
}

TEST_F(ShellDataFile, UpperCaseFileIsFoundForLowerCaseName)
{
    // Only an upper-case file exists; loading by the lower-case name finds it, and the later
    // append goes to that same file instead of creating vorndata.
    spit("VORNDATA", records({loco_named("Upper")}));
    input("vorndata");
    EXPECT_STREQ(x->name, "Upper");
    *x = loco_named("Next");
    append("VORNDATA");
    EXPECT_EQ(dir_names(), std::vector<std::string>{"VORNDATA"});
    EXPECT_EQ(slurp("VORNDATA"), records({loco_named("Upper"), loco_named("Next")}));
}

namespace
{
// Read by fail_step; each test sets it before installing the seam.
int fail_at = -1;
// Seam: the step numbered fail_at fails with EIO.
int fail_step(int step)
{
    // EIO for the chosen step and 0 for every other, so exactly one step of a rewrite fails.
    return step == fail_at ? EIO : 0;
}
} // namespace

TEST_F(ShellDataFile, FailedRewriteLeavesOldFileWholeAndSaysSo)
{
    std::string before = records(four());
    // Each failing step of a rewrite is tried alone, on a fresh copy of the four-record file.
    for (int step : {DF_OPEN, DF_WRITE, DF_FSYNC, DF_LINK, DF_CLOSE, DF_RENAME}) {
        if (step == DF_LINK && !has_unnamed_files())
            continue; // a named temporary needs no linking in
        SCOPED_TRACE(step);
        spit("vorndata", before);
        headless_clear_console();
        fail_at = step;
        datafile_fault = fail_step;
        // Deletes A and loads B; the trailing space answers the "any key to continue" after the
        // failure message.
        headless_push_keys("1\rD1\rL ");
        input("vorndata");
        EXPECT_STREQ(x->name, "B"); // the choice still stands for this run
        // Whatever step failed, the file keeps all four records and no temporary remains.
        EXPECT_EQ(slurp("vorndata"), before);
        EXPECT_NE(
            headless_console().find("could not rewrite vorndata: " + std::string(strerror(EIO)) +
                                    "; the file is unchanged\nany key to continue"),
            std::string::npos);
        EXPECT_EQ(headless_keys_waiting(), 0);
        EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"});
    }
}

TEST_F(ShellDataFile, FailedDirectorySyncStillCountsTheRewrite)
{
    spit("vorndata", records(four()));
    // The directory sync comes after the rename: its failure is not reported and the new contents
    // stand.
    fail_at = DF_SYNC_DIR;
    datafile_fault = fail_step;
    headless_push_keys("1\rD1\rL");
    input("vorndata");
    EXPECT_EQ(slurp("vorndata"),
              records({loco_named("B", 1002), loco_named("C", 1003), loco_named("D", 1004)}));
    EXPECT_EQ(headless_console().find("could not"), std::string::npos);
}

namespace
{
// Step at which kill_step kills the process; set only in the forked child.
int kill_at = -1;
// Seam: the process dies at the step numbered kill_at, as on a power cut.
int kill_step(int step)
{
    // SIGKILL cannot be caught or handled, so the process stops at that step with no unwinding or
    // cleanup.
    if (step == kill_at)
        raise(SIGKILL);
    return 0;
}
// The same on a file system without unnamed temporary files.
int kill_step_named(int step)
{
    // Refusing DF_TMPFILE with EOPNOTSUPP makes the rewrite take its named-temporary path even
    // where the file system has O_TMPFILE.
    if (step == DF_TMPFILE)
        return EOPNOTSUPP;
    return kill_step(step);
}
} // namespace

TEST_F(ShellDataFile, KilledRewriteLeavesOldOrNewAndNoLitter)
{
    std::vector<locodata> all = four();
    std::string before = records(all);
    std::string after = records({all[1], all[2], all[3]});
    // Probed once; the check that no name appears early applies only where unnamed temporaries are
    // really used.
    const bool unnamed = has_unnamed_files();
    // With unnamed temporaries, and with named ones where there are none.
    for (bool named : {false, true}) {
        for (int step = 0; step < DF_STEPS; step++) {
            if (named && (step == DF_TMPFILE || step == DF_LINK))
                continue; // steps of the unnamed temporary only
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " temporary, step " +
                         std::to_string(step));
            spit("vorndata", before);
            // Each step is killed in a child so the test process survives; the parent then checks
            // the file the child left behind.
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                kill_at = step;
                datafile_fault = named ? kill_step_named : kill_step;
                headless_push_keys("1\rD1\rL");
                // Should input throw, the child still leaves through _exit(3), and that status
                // fails the SIGKILL check below.
                try {
                    input("vorndata");
                } catch (...) {
                }
                _exit(3);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // The child must die by SIGKILL; a normal exit means the seam never fired for this
            // step.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            // Up to the rename the old file stands; from then on the new one.
            EXPECT_EQ(slurp("vorndata"), step <= DF_RENAME ? before : after);
            // An unnamed temporary gets its name only just before the rename.
            if (unnamed && !named && step <= DF_LINK) {
                EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"});
            }

            // The next rewrite takes away whatever a killed one left.
            spit("vorndata", before);
            // Decoys: the cleanup must remove only its own leftovers and leave both of these.
            spit(".vorndata.new-12345", "not ours: the name is too short");
            spit(".other.new-abcdef", "not ours: another file's");
            headless_push_keys("1\rD1\rL");
            // A plain rewrite in the parent, where datafile_fault is still null.
            input("vorndata");
            EXPECT_EQ(slurp("vorndata"), after);
            // Only the decoys and vorndata remain, so anything the killed child left was removed.
            EXPECT_EQ(dir_names(), (std::vector<std::string>{".other.new-abcdef",
                                                             ".vorndata.new-12345", "vorndata"}));
            // Removed so the next step starts with only vorndata in the directory.
            unlink(".vorndata.new-12345");
            unlink(".other.new-abcdef");
        }
    }
}

TEST_F(ShellDataFile, FailedCloseAfterTheSyncedWriteCountsAsSaved)
{
    // DF_CLOSE fails after the data is written and synced; append_record must still report
    // success.
    spit("vorndata", records({loco_named("A")}));
    fail_at = DF_CLOSE;
    datafile_fault = fail_step;
    const store_status saved = append_record("VORNDATA", loco_named("B"));
    EXPECT_TRUE(saved.ok()) << saved.why;
    EXPECT_EQ(slurp("vorndata"), records({loco_named("A"), loco_named("B")}));

    // The editor's save says nothing, as for any save that is offered as usual.
    headless_graphics();
    setviewport(0, 300, getmaxx(), getmaxy(), 1);
    *x = loco_named("C");
    append("VORNDATA");
    EXPECT_EQ(slurp("vorndata"), records({loco_named("A"), loco_named("B"), loco_named("C")}));
    EXPECT_EQ(headless_keys_waiting(), 0);
    // Rows 455 to 462 across 640 columns form the message row; no blue pixel there means no
    // message was drawn.
    for (int y = 455; y < 463; y++)
        for (int xx = 0; xx < 640; xx++)
            ASSERT_NE(screen_pixel(xx, y), BLUE) << "nothing drawn on the message row";
}

TEST_F(ShellDataFile, FailedAppendIsShownOnTheEditorStrip)
{
    // Blue text on light gray in the lower viewport, the same setup the editor strip is checked
    // against.
    headless_graphics();
    use_default_loco();
    setbkcolor(LIGHTGRAY);
    setcolor(BLUE);
    setviewport(0, 300, getmaxx(), getmaxy(), 1);
    // The write fails, so the save is reported on the strip and the file is never created.
    fail_at = DF_WRITE;
    datafile_fault = fail_step;
    // Answers the "any key" after the message.
    headless_push_keys(" ");
    append("VORNDATA");
    std::string msg = "could not save: " + std::string(strerror(EIO)) + "; any key";
    EXPECT_TRUE(text_at(50, 455, msg.c_str(), BLUE));
    EXPECT_EQ(headless_keys_waiting(), 0);
    EXPECT_FALSE(exists("vorndata"));
}

TEST_F(ShellDataFile, ConsoleInputEndingEndsTheProgram)
{
    spit("vorndata", records({loco_named("A"), loco_named("B")}));
    // A letter is refused and then the queued keys run out; the loader ends the program by
    // throwing ProgramEnded with status 1 instead of returning.
    headless_push_keys("x\r");
    try {
        input("vorndata");
        FAIL() << "input returned without a selection";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
    // Ending mid-dialogue leaves the file untouched.
    EXPECT_EQ(slurp("vorndata"), records({loco_named("A"), loco_named("B")}));
}

namespace
{

// A data file before a save, the file the save must leave, and what the strip says.
struct save_case {
    const char* what;
    // The data file before append.
    std::string before;
    // Its exact bytes after saving the Saved record.
    std::string after;
    const char* strip; // nullptr: nothing, the save waits for no key
};

// The bytes of a text with every line end a DOS one.
std::string dos(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Distinct pk values so A, B and S differ beyond their titles.
const std::string A = format_record(loco_named("A", 1001)),
                  B = format_record(loco_named("B", 1002));
const std::string S = format_record(loco_named("Saved", 1500));
// A 25-character title, too long to read, so everything from this line on is unreadable data.
const std::string long_title = "ABCDEFGHIJKLMNOPQRSTUVWXY -1 348 1310\n"; // does not convert

std::vector<save_case> save_cases()
{
    std::string nine = records(first(9)), eleven = records(first(11));
    // The saved record goes right after the last readable record. With A, long_title and B, S
    // lands as record 2, between A and the unreadable part; with nine records it becomes record
    // 10, beyond the nine offered, so the strip says it is offered after deletions. When junk
    // follows the last record on its line, the line is broken after the space and S goes in front
    // of the junk. In DOS files S ends in CR LF and stays before the end-of-file byte.
    return {
        {"plain", A + B, A + B + S, nullptr},
        {"DOS end-of-file byte", dos(A + B) + "\x1a", dos(A + B + S) + "\x1a", nullptr},
        {"DOS file ahead of unreadable data", dos(A + long_title + B) + "\x1a",
         dos(A + S + long_title + B) + "\x1a",
         "saved as record 2 ahead of unreadable data; any key"},
        {"unreadable record in the middle", A + long_title + B, A + S + long_title + B,
         "saved as record 2 ahead of unreadable data; any key"},
        {"nothing readable", long_title, S + long_title,
         "saved as record 1 ahead of unreadable data; any key"},
        {"truncated last record", A + "B -1 348\n", A + S + "B -1 348\n",
         "saved as record 2 ahead of unreadable data; any key"},
        {"junk on the last record's line", A.substr(0, A.size() - 1) + " junk",
         A.substr(0, A.size() - 1) + " \n" + S + "junk",
         "saved as record 2 ahead of unreadable data; any key"},
        {"nine records", nine, nine + S, "saved as record 10, offered after deletions; any key"},
        {"eleven and an unreadable part", eleven + long_title, eleven + S + long_title,
         "saved as record 12 ahead of unreadable data, offered after deletions; any key"},
    };
}

} // namespace

TEST_F(ShellDataFile, SavedRecordIsAlwaysReadBackAndTheStripSaysWhereItWent)
{
    for (const save_case& c : save_cases()) {
        SCOPED_TRACE(c.what);
        // Graphics, colours and viewport are set up afresh for each case so the strip check sees
        // only this save.
        headless_graphics();
        setbkcolor(LIGHTGRAY);
        setcolor(BLUE);
        setviewport(0, 300, getmaxx(), getmaxy(), 1);
        spit("vorndata", c.before);
        *x = loco_named("Saved", 1500);
        // The queued key is consumed only when the strip shows a message.
        headless_push_keys(" ");
        append("VORNDATA");
        EXPECT_EQ(slurp("vorndata"), c.after);
        if (c.strip) {
            EXPECT_TRUE(text_at(0, 455, c.strip, BLUE)) << c.strip;
            EXPECT_EQ(headless_keys_waiting(), 0);
        } else {
            EXPECT_EQ(headless_keys_waiting(), 1) << "a usual save waits for no key";
        }
        EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"});

        // Every readable record before the save reads as it did, and the saved
        // one follows them.
        std::size_t p = 0, q = 0;
        locodata was{}, now{};
        long n = 0;
        // Stops at the first record that does not read ok, at unreadable data or at the end.
        while (read_record(c.before, p, was) == record_status::ok) {
            ASSERT_EQ(read_record(c.after, q, now), record_status::ok);
            EXPECT_EQ(format_record(now), format_record(was));
            n++;
        }
        ASSERT_EQ(read_record(c.after, q, now), record_status::ok) << "after " << n << " records";
        EXPECT_STREQ(now.name, "Saved");
    }
}

TEST_F(ShellDataFile, DosEndOfFileByteBeforeASavedRecordIsPassedOver)
{
    // An end-of-file byte and a line end stand between B and S; the loader passes over the byte
    // and offers S as record 3.
    spit("vorndata", dos(A + B) + "\x1a\n" + S);
    headless_push_keys("3\rL");
    input("vorndata");
    EXPECT_NE(headless_console().find("1 A\n2 B\n3 Saved\n"), std::string::npos);
    EXPECT_STREQ(x->name, "Saved");
    // Only ahead of a title is the byte passed over; inside one it is kept.
    std::string inside = A + "B\x1a" + B.substr(1);
    std::size_t p = 0;
    locodata r{};
    ASSERT_EQ(read_record(inside, p, r), record_status::ok);
    ASSERT_EQ(read_record(inside, p, r), record_status::ok);
    // The byte stays part of the title.
    EXPECT_STREQ(r.name, "B\x1a");
}
