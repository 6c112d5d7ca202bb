/*
 * Starts the built command line tools as child processes and checks their exit codes and printed
 * words. Most tests hand a table of Refusal rows to expectRefusals, which passes them one by one
 * to run; expectHelp uses run in the same way for the help text. Tests that need files make them
 * in a TemporaryFolder, which several also pass as HOME. Alongside the refusals stand runs that
 * must succeed, such as clamped values, saves through links and a complete WAV, so that a tool
 * refusing everything would fail. The last two tests check serial number lists, first by calling
 * the parser directly and then through a preloaded library.
 */
#include <juce_core/juce_core.h>
#include "tools/lmt_unit_stub/StubSerials.h"
#include "support/LinkShapes.h"
#include "support/ProgramRun.h"
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

// Every command in tools/ refuses bad input with a clear message and a non-zero exit, and
// writes nothing for it. Each tool has one table: arguments, the exit code, and words the
// message must hold.

namespace
{
    struct Outcome
    {
        lmt::test::ProgramRun run;
        juce::String output;   // stdout and stderr together

        /** It exited with that code by itself, with no sanitizer's report (not by a signal). */
        ::testing::AssertionResult endedWith (int code) const    { return run.endedWith (code); }
    };

    juce::File toolsDir()   { return juce::File (LMT_TOOLS_DIR); }

    // Builds the command from left to right: env and its assignments when there are some, then the
    // tool's full path, then its arguments. With a home and the argument a.kvrp this gives
    // /usr/bin/env HOME=<home> <tool> a.kvrp. Without a home or environment the tool is started
    // directly and inherits the test's own environment.
    Outcome run (const juce::String& tool, const juce::StringArray& args, const juce::File& home = {},
                 const juce::StringArray& environment = {})
    {
        juce::StringArray command;

        // A HOME of the test's own, where a tool may touch the preset folders.
        if (home != juce::File() || ! environment.isEmpty())
            command.add ("/usr/bin/env");

        if (home != juce::File())
            command.add ("HOME=" + home.getFullPathName());

        // The assignments must stand before the tool's path: env takes the first argument that is
        // no assignment as the program to start, and hands what follows to it.
        command.addArray (environment);

        command.add (toolsDir().getChildFile (tool).getFullPathName());
        command.addArray (args);

        Outcome outcome { lmt::test::runProgram (command), {} };
        outcome.output = outcome.run.output;
        return outcome;
    }

    // One row of a table. The words are looked for one by one, so a message may put other text
    // between them or change their order, but their upper and lower case must match.
    struct Refusal
    {
        juce::StringArray args;
        int exitCode;
        juce::StringArray words;   // each must appear in the message
    };

    // The checks are EXPECTs, so a failing row is reported with its command line and the rows
    // after it still run. The files a table names must exist, or be missing, as intended before
    // the call.
    void expectRefusals (const juce::String& tool, const std::vector<Refusal>& table, const juce::File& home = {})
    {
        for (const auto& r : table)
        {
            const auto what = tool + " " + r.args.joinIntoString (" ");
            const auto outcome = run (tool, r.args, home);
            EXPECT_TRUE (outcome.endedWith (r.exitCode)) << what;

            for (const auto& word : r.words)
                EXPECT_TRUE (outcome.output.contains (word)) << what << ": \"" << word << "\" missing from\n" << outcome.output;
        }
    }

    /** A folder of the test's own, removed afterwards. */
    struct TemporaryFolder
    {
        // createTempFile picks an unused name without making anything there, so the folder is
        // created here before a test puts files into it.
        TemporaryFolder()   { folder.createDirectory(); }
        ~TemporaryFolder()  { folder.deleteRecursively(); }

        juce::File folder { juce::File::createTempFile ("lmt-tools") };
    };

    // Every answer to --help goes to stdout with exit 0.
    void expectHelp (const juce::String& tool, const juce::String& words)
    {
        const auto outcome = run (tool, { "--help" });
        EXPECT_TRUE (outcome.endedWith (0)) << tool;
        EXPECT_TRUE (outcome.output.contains (words)) << tool << "\n" << outcome.output;
    }
}

// The order of the steps matters: out is named by two refused saves and must still be missing
// after them, and the clamped save further down then writes it.
TEST (ToolRefusals, Preset)
{
    TemporaryFolder temp;
    const auto home = temp.folder.getChildFile ("home");
    home.createDirectory();
    const auto garbage = temp.folder.getChildFile ("garbage.kvrp");
    garbage.replaceWithText ("not a preset");
    const auto out = temp.folder.getChildFile ("out.kvrp").getFullPathName();

    // A pipe, directly or through a link, is refused at once: opening it would wait for a writer.
    const auto pipe = temp.folder.getChildFile ("pipe.kvrp");
    const auto linkToPipe = temp.folder.getChildFile ("link.kvrp");
    // ASSERT, not EXPECT: without a real pipe and a real link to it, two rows of the table would
    // check a missing file instead of a pipe.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (pipe.createSymbolicLink (linkToPipe, false));

    expectHelp ("lmt_preset", "does not matter");

    // The rows cover loading, saving and a call without arguments. For saving, 19=loud has a valid
    // index and a bad value, while 86=1 has a good value and an index one past the last, 85.
    expectRefusals ("lmt_preset", {
        { { temp.folder.getChildFile ("missing.kvrp").getFullPathName() }, 2, { "missing.kvrp does not exist" } },
        { { pipe.getFullPathName() }, 2, { "pipe.kvrp is not a regular file" } },
        { { linkToPipe.getFullPathName() }, 2, { "link.kvrp is not a regular file" } },
        { { garbage.getFullPathName() }, 2, { "holds no state this plug-in can read" } },
        { { "--save", out, "19=loud" }, 2, { "not INDEX=VALUE", "19=loud" } },
        { { "--save", out, "86=1" }, 2, { "INDEX 0..85", "86=1" } },
        { {}, 2, { "expected FILE" } },
    }, home);

    // The reason alone, without the box's general words before it.
    const auto missing = run ("lmt_preset", { temp.folder.getChildFile ("missing.kvrp").getFullPathName() }, home);
    EXPECT_FALSE (missing.output.contains ("could be corrupt")) << missing.output;
    // The output is trimmed first, as its final newline would otherwise count as a second, empty
    // line.
    EXPECT_EQ (juce::StringArray::fromLines (missing.output.trim()).size(), 1) << missing.output;
    // Must stay ahead of the clamped save below, which does create this file.
    EXPECT_FALSE (juce::File (out).exists());

    // Out of range: clamped, and said so; the preset is still written.
    const auto clamped = run ("lmt_preset", { "--save", out, "19=99", "85=40" }, home);
    // Clamping is no refusal, so the exit code is 0. Both values are above their range here, and
    // both must be reported: the first does not hide the second.
    EXPECT_TRUE (clamped.endedWith (0));
    EXPECT_TRUE (clamped.output.contains ("19=99 is outside EQ1 L gain's range -15..15; clamped to 15")) << clamped.output;
    EXPECT_TRUE (clamped.output.contains ("85=40 is outside SNAPSHOT's range 0..31; clamped to 31")) << clamped.output;

    // In STEREO the order of the assignments does not change the preset: a left value is
    // copied right unless the right one is given.
    const auto lines = [&] (const juce::StringArray& assignments)
    {
        // Saves with the given assignments, then loads the file in a second run and returns its
        // printed lines. What is compared is therefore what survived in the file, not what the
        // saving run held in memory. The calls share one path, so a save must replace the preset
        // left by the call before.
        const auto file = temp.folder.getChildFile ("order.kvrp").getFullPathName();
        juce::StringArray args { "--save", file };
        args.addArray (assignments);
        EXPECT_TRUE (run ("lmt_preset", args, home).endedWith (0));
        auto printed = juce::StringArray::fromLines (run ("lmt_preset", { file }, home).output);
        printed.removeEmptyStrings();
        return printed;
    };

    // Index 19 is the left gain and 20 the right one. With both given, 20 keeps its 3 in either
    // order; if the copy were made as 19 is read, "20=3" followed by "19=6.5" would end with 6.5
    // on both sides.
    const auto leftThenRight = lines ({ "19=6.5", "20=3" });
    EXPECT_EQ (leftThenRight, lines ({ "20=3", "19=6.5" }));
    EXPECT_TRUE (leftThenRight.contains ("19 EQ1 L gain 6.5 +6.5 dB"));
    EXPECT_TRUE (leftThenRight.contains ("20 EQ1 R gain 3 +3.0 dB"));
    // With the right value left out, the left 6.5 is copied to 20. In the next check 0=2 selects
    // DUAL MONO and stops the copy, although it stands after the gain, so 20 stays at 0.
    EXPECT_TRUE (lines ({ "19=6.5" }).contains ("20 EQ1 R gain 6.5 +6.5 dB"));
    EXPECT_TRUE (lines ({ "19=6.5", "0=2" }).contains ("20 EQ1 R gain 0 0.0 dB"));   // DUAL: no copy
}

TEST (ToolRefusals, Analyse)
{
    expectHelp ("lmt_analyse", "below half the sample rate");

    // The limit for sine is half the sample rate and is itself refused: 24000 at a rate of 48000
    // fails. The first row gives no rate and its message names 48000 Hz, which is thus the
    // default; at 96000 the limit moves up to 48000. The two level rows lie on either side of the
    // range, and 10.5 is inside 6..12 but not whole.
    expectRefusals ("lmt_analyse", {
        { { "sine=30000" }, 2, { "sine must be below 24000 Hz", "48000 Hz", "30000" } },
        { { "sine=24000", "rate=48000" }, 2, { "sine must be below 24000 Hz" } },
        { { "sine=50000", "rate=96000" }, 2, { "sine must be below 48000 Hz" } },
        { { "level=5" }, 2, { "level must be -120..0 dB" } },
        { { "level=-200" }, 2, { "level must be -120..0 dB" } },
        { { "seconds=0" }, 2, { "seconds must be 0.01..600 s" } },
        { { "resolution=13" }, 2, { "resolution must be a whole number 6..12" } },
        { { "resolution=10.5" }, 2, { "resolution must be a whole number 6..12" } },
        { { "rate=100" }, 2, { "rate must be 8000..384000 Hz" } },
        { { "width=abc" }, 2, { "width must be a whole number 100..8000 px" } },
        { { "noise=blue" }, 2, { "noise must be white or pink" } },
        { { "route=left" }, 2, { "route must be input or output" } },
        { { "sine=1000", "noise=white" }, 2, { "either sine or noise" } },
        { { "colour=red" }, 2, { "unknown key" } },
        { { "/no/such/file.wav" }, 2, { "cannot read" } },
    });
}

namespace
{
    // A 16-bit mono WAV at 48 kHz whose header promises one second (96000 bytes) of audio and
    // that holds only the given number of bytes of it.
    juce::File writeWav (const juce::File& file, int heldBytes)
    {
        // The header is always that of a full second, whatever is held, so heldBytes alone decides
        // whether the file is cut short. writeInt and writeShort write the low byte first, as RIFF
        // wants it.
        juce::MemoryOutputStream out;
        const int promised = 96000;
        out.write ("RIFF", 4);
        // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8
        // for the head of the data chunk make 36, plus the 96000 promised bytes.
        out.writeInt (36 + promised);
        out.write ("WAVEfmt ", 8);
        // The size of the format chunk's body, that is the six fields from here to the bits per
        // sample: 2 + 2 + 4 + 4 + 2 + 2 = 16.
        out.writeInt (16);
        out.writeShort (1);         // PCM
        out.writeShort (1);         // mono
        out.writeInt (48000);
        // 48000 frames of 2 bytes. The tool's messages turn bytes into seconds, and at this rate
        // 48000 bytes are 0.500 s.
        out.writeInt (96000);       // bytes per second
        out.writeShort (2);         // bytes per frame
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (promised);

        // Two bytes a sample, so 48000 held bytes are 24000 samples and an odd count would lose
        // its last byte. The sine peaks at 8000, well inside 16 bits, and 0.13 radians a sample is
        // about 993 Hz at 48 kHz.
        for (int i = 0; i < heldBytes / 2; ++i)
            out.writeShort ((short) (8000.0 * std::sin (i * 0.13)));

        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
}

// A WAV cut off after its header is no quiet signal: it is refused, naming what is missing.
TEST (ToolRefusals, AnalyseRefusesAWavShorterThanItsHeaderSays)
{
    // Three files with the same header: no audio, half of what is promised, and all of it. The
    // first shows that an empty data chunk is reported as cut short and not analysed as silence.
    TemporaryFolder temp;
    const auto empty = writeWav (temp.folder.getChildFile ("cut.wav"), 0);
    const auto half = writeWav (temp.folder.getChildFile ("half.wav"), 48000);
    const auto whole = writeWav (temp.folder.getChildFile ("whole.wav"), 96000);

    expectRefusals ("lmt_analyse", {
        { { empty.getFullPathName() }, 2, { "cut.wav\" is cut short", "promises 96000 bytes of audio (1.000 s)",
                                            "holds 0 (0.000 s)", "96000 bytes (1.000 s) are missing" } },
        { { half.getFullPathName() }, 2, { "half.wav\" is cut short", "48000 bytes (0.500 s) are missing" } },
    });

    // The complete file must pass. Without this run, a tool that called any WAV cut short would
    // satisfy the table above.
    const auto analysed = run ("lmt_analyse", { whole.getFullPathName(), "resolution=8" });
    EXPECT_TRUE (analysed.endedWith (0));
    EXPECT_FALSE (analysed.output.contains ("cut short")) << analysed.output;
}

// An output path where a folder, or anything else but a file, stands is refused before any
// work is done: exit 2, the reason, and the folder still there. None is ever deleted.
TEST (ToolRefusals, NoToolWritesOverAFolderOrAPipe)
{
    TemporaryFolder temp;
    const auto folder = temp.folder.getChildFile ("out.png");
    const auto fifo = temp.folder.getChildFile ("pipe.png");
    const auto shots = temp.folder.getChildFile ("shots.png");
    // With shots=2 the second picture goes to this name, where a folder stands, while shots.png
    // itself is free. The tool therefore has to look at both targets before it writes the first.
    const auto secondShot = temp.folder.getChildFile ("shots-2.png");
    // The checks in the loop say that these things are still there, so they must be known to exist
    // before the first tool runs.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (secondShot.createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    const auto folderPath = folder.getFullPathName();
    const auto fifoPath = fifo.getFullPathName();

    struct Case { juce::String tool; juce::StringArray args; const char* reason; };
    const Case cases[] =
    {
        { "lmt_snapshot", { folderPath }, "is a folder" },
        { "lmt_snapshot", { shots.getFullPathName(), "shots=2" }, "is a folder" },
        { "lmt_snapshot", { fifoPath }, "not a regular file" },
        { "lmt_logo", { "--png", folderPath }, "is a folder" },
        { "lmt_logo", { "--source", folderPath }, "is a folder" },
        { "lmt_logo", { "--png", fifoPath }, "not a regular file" },
        { "lmt_analyse", { "png=" + folderPath }, "is a folder" },
        { "lmt_analyse", { "png=" + fifoPath }, "not a regular file" },
        { "lmt_preset", { "--save", folderPath }, "is a folder" },
        { "lmt_preset", { "--save", fifoPath }, "not a regular file" },
    };

    // The cases share one set of obstacles, so the state is checked after each run, and the case
    // that did the damage is the first one reported.
    for (const auto& c : cases)
    {
        const auto what = c.tool + " " + c.args.joinIntoString (" ");
        const auto outcome = run (c.tool, c.args, temp.folder);
        EXPECT_TRUE (outcome.endedWith (2)) << what;
        EXPECT_TRUE (outcome.output.contains (c.reason)) << what << "\n" << outcome.output;
        EXPECT_TRUE (folder.isDirectory()) << what;
        EXPECT_TRUE (secondShot.isDirectory()) << what;
        EXPECT_FALSE (shots.exists()) << what;   // refused before the first shot was written
        // Fails when something with bytes in it stands at the pipe's path, as it would after a
        // tool had put a picture there.
        EXPECT_FALSE (fifo.existsAsFile() && ! fifo.isSymbolicLink() && fifo.getSize() > 0) << what;
    }

    // The folder must also be empty still: a tool that wrote its output inside it, under a name of
    // its own, would pass the checks above. Hidden entries are not counted.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);

    // The analysis views write fixed names into their folder: a folder standing at one of them
    // stays, and the run says it could not write it.
    const auto views = temp.folder.getChildFile ("views");
    // createDirectory makes the missing parent as well, so the output folder already exists when
    // the tool starts.
    ASSERT_TRUE (views.getChildFile ("waveform.png").createDirectory().wasOk());
    const auto outcome = run ("lmt_analysis_views", { views.getFullPathName() });
    // Exit code 1, not 2: the arguments were fine and the work was begun. One blocked picture does
    // not stop the others, which is why wave_outline.png must be there at the end.
    EXPECT_TRUE (outcome.endedWith (1));
    EXPECT_TRUE (outcome.output.contains ("could not write " + views.getChildFile ("waveform.png").getFullPathName()
                                          + ": it is a folder")) << outcome.output;
    EXPECT_TRUE (views.getChildFile ("waveform.png").isDirectory());
    EXPECT_TRUE (views.getChildFile ("wave_outline.png").existsAsFile());
}

// A link to a preset stays a link: the file it points to is what is written, and keeps its
// permissions.
TEST (ToolRefusals, PresetSavesThroughALinkKeepingTheFilesPermissions)
{
    TemporaryFolder temp;
    const auto real = temp.folder.getChildFile ("real.kvrp");
    const auto link = temp.folder.getChildFile ("link.kvrp");
    // Three bytes of old content, so the size check after the save can tell a written preset from
    // an untouched file.
    real.replaceWithText ("old");
    // Group may read and others may not. A save that made a fresh file with common default
    // permissions, such as 0644, and moved it into place would show up in the mode below.
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
    // The target is relative and counts from the link's own folder, not from the folder the test
    // or the tool runs in.
    ASSERT_EQ (::symlink ("real.kvrp", link.getFullPathName().toRawUTF8()), 0);

    const auto saved = run ("lmt_preset", { "--save", link.getFullPathName(), "19=6.5" }, temp.folder);
    ASSERT_TRUE (saved.endedWith (0));
    // Writing a new file and renaming it onto the path as given would replace the link itself and
    // leave real.kvrp with its old text.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_GT (real.getSize(), 100);

    struct stat info {};
    ::stat (real.getFullPathName().toRawUTF8(), &info);
    // st_mode also holds the file type, 0100640 for a regular file with these permissions; the
    // mask leaves 0640 to compare.
    EXPECT_EQ (info.st_mode & 07777, 0640u);

    const auto loaded = run ("lmt_preset", { link.getFullPathName() }, temp.folder);
    EXPECT_TRUE (loaded.output.contains ("19 EQ1 L gain 6.5 +6.5 dB")) << loaded.output;
}

// Through links of every shape a saved preset lands where the kernel follows them (a relative
// link's ".." counts from its real folder), reads back with the saved value, and nothing
// appears where the path as written would have led.
TEST (ToolRefusals, PresetSavesWhereTheKernelFollowsTheLinks)
{
    TemporaryFolder temp;
    // The shapes live in a subfolder because temp.folder serves as HOME below: anything a tool
    // puts into its HOME stays out of the names compared at the top level.
    const lmt::test::LinkShapes shapes (temp.folder.getChildFile ("root"));

    // For each shape, c.path is what the tool is given and c.written is the file where the save
    // has to land. The value is read back through c.written, so a preset that went elsewhere
    // cannot pass.
    for (const auto& c : shapes.cases())
    {
        SCOPED_TRACE (c.what);
        const auto saved = run ("lmt_preset", { "--save", c.path.getFullPathName(), "19=6.5" }, temp.folder);
        ASSERT_TRUE (saved.endedWith (0));
        EXPECT_TRUE (c.path.isSymbolicLink());
        EXPECT_GT (c.written.getSize(), 100);

        const auto loaded = run ("lmt_preset", { c.written.getFullPathName() }, temp.folder);
        EXPECT_TRUE (loaded.output.contains ("19 EQ1 L gain 6.5 +6.5 dB")) << loaded.output;
    }

    // The list is compared whole, so a stray file or folder left by a save that worked out ".."
    // from the text alone makes it differ.
    EXPECT_EQ (shapes.topLevelNames(), juce::StringArray ({ "Presets", "mnt", "other" }));

    // A ".." typed after the linked folder leads out of the folder it links to, as the kernel
    // takes it: the save lands in mnt/shared, and a load reads the library's file.
    const auto typed = shapes.root.getFullPathName() + "/Presets/../Typed.kvrp";
    // Shortened as text, the path would be Typed.kvrp directly in the root, and the top level
    // names would gain an entry. The path is kept as a plain string so that the tool receives the
    // ".." as typed. The value -4.5 differs from the 6.5 saved before, so an older preset cannot
    // be taken for this one.
    const auto saved = run ("lmt_preset", { "--save", typed, "19=-4.5" }, temp.folder);
    ASSERT_TRUE (saved.endedWith (0));
    EXPECT_GT (shapes.root.getChildFile ("mnt/shared/Typed.kvrp").getSize(), 100);
    // The tool must name the file it really wrote, not the path it was given.
    EXPECT_TRUE (saved.output.contains (shapes.root.getChildFile ("mnt/shared/Typed.kvrp").getFullPathName())) << saved.output;
    EXPECT_EQ (shapes.topLevelNames(), juce::StringArray ({ "Presets", "mnt", "other" }));

    const auto loaded = run ("lmt_preset", { shapes.root.getFullPathName() + "/Presets/../Typed.kvrp" }, temp.folder);
    EXPECT_TRUE (loaded.output.contains ("19 EQ1 L gain -4.5 -4.5 dB")) << loaded.output;

    // As text, missing/.. cancels out and would leave a usable path in Presets. The kernel has to
    // enter missing before it can step back out, so the save must be refused, and the last check
    // sees that no folder was made for it.
    const auto nowhere = run ("lmt_preset", { "--save", shapes.root.getFullPathName() + "/Presets/missing/../x.kvrp" }, temp.folder);
    EXPECT_TRUE (nowhere.endedWith (2));
    EXPECT_TRUE (nowhere.output.contains ("cannot reach the folder of")) << nowhere.output;
    EXPECT_EQ (shapes.topLevelNames(), juce::StringArray ({ "Presets", "mnt", "other" }));
}

TEST (ToolRefusals, Response)
{
    expectHelp ("lmt_response", "Every section starts bypassed");
    expectHelp ("lmt_response", "eq2_bypass=0");

    // Three kinds of mistake get three kinds of answer: a number outside its range names the
    // range, a value that is no number gets "expected key=number", and a key that does not exist
    // is quoted. In the last row both numbers are fine alone, and only their order is wrong.
    expectRefusals ("lmt_response", {
        { { "eq2_gain=99" }, 2, { "eq2_gain must be -15..15", "99" } },
        { { "hpf_frequency=5" }, 2, { "hpf_frequency must be 10..240" } },
        { { "pul_lo_boost=11" }, 2, { "pul_lo_boost must be 0..10" } },
        { { "eq2_bypass=2" }, 2, { "eq2_bypass must be 0..1" } },
        { { "eq2_gain=loud" }, 2, { "expected key=number" } },
        { { "eq9_gain=1" }, 2, { "unknown key \"eq9_gain\"" } },
        { { "points=0" }, 2, { "points must be a whole number 1..100000" } },
        { { "low=2.5" }, 2, { "low must be a whole number" } },
        { { "low=500", "high=100" }, 2, { "low must be below high" } },
    });

    // In range it computes.
    const auto ok = run ("lmt_response", { "eq2_bypass=0", "eq2_gain=6", "points=3" });
    // The section is switched in with eq2_bypass=0 and its gain of 6 lies inside -15..15, so the
    // tool must go through to its table, recognised by the word SUM.
    EXPECT_TRUE (ok.endedWith (0));
    EXPECT_TRUE (ok.output.contains ("SUM"));
}

TEST (ToolRefusals, Snapshot)
{
    TemporaryFolder temp;
    const auto png = temp.folder.getChildFile ("x.png").getFullPathName();

    // The words include the blanks between the columns, so a change to the layout of the help text
    // breaks these two checks.
    expectHelp ("lmt_snapshot", "42  ANALYSER ON/OFF               true/false");
    expectHelp ("lmt_snapshot", "46  CHART CURSOR XY COORD         [numbers]");

    // The n. and a. keys are separate lists with their own ends, 0..56 and 0..85, and 57 and 86
    // are the first indices past them. For n.46, [1] is a list with too few numbers, while 1,2
    // lacks the brackets and is no list at all; the messages differ accordingly.
    expectRefusals ("lmt_snapshot", {
        { { png, "scale=3" }, 2, { "scale must be a number 0.5..2", "\"3\"" } },
        { { png, "scale=0.1" }, 2, { "scale must be a number 0.5..2" } },
        { { png, "n.42=maybe" }, 2, { "n.42 (ANALYSER ON/OFF) must be true or false" } },
        { { png, "n.1=2" }, 2, { "n.1 (SELECTED CHANNEL) must be a whole number 0..1" } },
        { { png, "n.37=13" }, 2, { "n.37 (ANALYSER RESOLUTION) must be a whole number 6..12" } },
        { { png, "n.46=[1]" }, 2, { "n.46 (CHART CURSOR XY COORD) must be two numbers [X,Y]" } },
        { { png, "n.46=1,2" }, 2, { "must be a list of numbers" } },
        { { png, "n.57=1" }, 2, { "index out of range 0..56" } },
        { { png, "a.19=99" }, 2, { "a.19 (EQ1 L gain) must be a number -15..15" } },
        { { png, "a.85=32" }, 2, { "a.85 (SNAPSHOT) must be a number 0..31" } },
        { { png, "a.86=1" }, 2, { "index out of range 0..85" } },
        { { png, "strip=2" }, 2, { "strip must be 0 or 1" } },
        { { png, "shots=0" }, 2, { "shots must be a whole number 1..100" } },
        { { png, "signal=pink" }, 2, { "signal must be noise, sine or noise+sine" } },
        { { png, "colour=red" }, 2, { "unknown argument" } },
        { { "scale=1" }, 2, { "the first argument is the PNG file" } },
    });

    // The rows that name a file all name this one, so a single check after the table shows that
    // none of them left a picture behind.
    EXPECT_FALSE (juce::File (png).exists());
}

TEST (ToolRefusals, Host)
{
    TemporaryFolder temp;
    // A folder with the right ending and nothing in it. It gets past the check of the name and
    // fails at the search for a plug-in, unlike temp.folder, which has no .vst3 ending.
    const auto notABundle = temp.folder.getChildFile ("empty.vst3");
    notABundle.createDirectory();

    expectHelp ("lmt_host", "\"cannot load\"");

    // The exit code tells two failures apart: 1 when a path was given but cannot be loaded, 2 when
    // the command line itself is wrong, as with no argument or an unknown option.
    expectRefusals ("lmt_host", {
        { { temp.folder.getChildFile ("missing.vst3").getFullPathName() }, 1, { "cannot load", "no such file or folder" } },
        { { notABundle.getFullPathName() }, 1, { "cannot load", "finds no plug-in" } },
        { { temp.folder.getFullPathName() }, 1, { "cannot load", "not a .vst3 bundle" } },
        { {}, 2, { "expected one .vst3 bundle" } },
        { { "--bogus" }, 2, { "expected one .vst3 bundle" } },
    });

    // One clear line, not a list of failed checks.
    const auto outcome = run ("lmt_host", { notABundle.getFullPathName() });
    EXPECT_EQ (juce::StringArray::fromLines (outcome.output.trim()).size(), 1) << outcome.output;
    EXPECT_FALSE (outcome.output.contains ("FAIL")) << outcome.output;
}

TEST (ToolRefusals, SideBySideEditors)
{
    TemporaryFolder temp;
    // Nothing is created at this path. The refusals have to come from the count or the missing
    // units before the bundle matters.
    const auto bundle = temp.folder.getChildFile ("any.vst3").getFullPathName();

    expectHelp ("lmt_editors", "LMT_UNIT_STUB_SERIALS");

    expectRefusals ("lmt_editors", {
        { {}, 2, { "expected a number of instances from 2 to 4 and one .vst3 bundle" } },
        { { bundle }, 2, { "expected a number of instances from 2 to 4" } },
        { { "1", bundle }, 2, { "expected a number of instances from 2 to 4" } },
        { { "5", bundle }, 2, { "expected a number of instances from 2 to 4" } },
        { { "two", bundle }, 2, { "expected a number of instances from 2 to 4" } },
        { { "2", bundle }, 2, { "needs the stand-in units preloaded", "LMT_UNIT_STUB_SERIALS" } },
    });
}

TEST (ToolRefusals, LogoAndAnalysisViews)
{
    TemporaryFolder temp;
    const auto png = temp.folder.getChildFile ("logo.png");
    // A plain file where lmt_analysis_views is asked to put its output folder, so that making the
    // folder must fail.
    const auto aFile = temp.folder.getChildFile ("a-file");
    aFile.replaceWithText ("x");

    expectHelp ("lmt_logo", "16..4000");
    expectHelp ("lmt_analysis_views", "out-folder");

    expectRefusals ("lmt_logo", {
        { { "--png", png.getFullPathName(), "5" }, 2, { "width must be a whole number 16..4000", "\"5\"" } },
        { { "--png", png.getFullPathName(), "wide" }, 2, { "width must be a whole number 16..4000" } },
        { { "--png", png.getFullPathName(), "5000" }, 2, { "width must be a whole number 16..4000" } },
        { { "--jpeg", png.getFullPathName() }, 2, { "expected --source OUT.cpp or --png OUT.png" } },
    });
    // The widths 5, wide and 5000 were refused along with a usable path, so the file must not have
    // been opened before the width was checked.
    EXPECT_FALSE (png.exists());

    expectRefusals ("lmt_analysis_views", {
        { {}, 2, { "expected one output folder" } },
        { { "a", "b" }, 2, { "expected one output folder" } },
        { { aFile.getFullPathName() }, 2, { "cannot make the folder" } },
    });
}

TEST (ToolRefusals, LinkSoak)
{
    TemporaryFolder temp;
    const auto bundle = temp.folder.getChildFile ("any.vst3").getFullPathName();

    expectHelp ("lmt_link_soak", "--seed with");
    expectHelp ("lmt_link_soak", "Reports as LATE, without failing");

    expectRefusals ("lmt_link_soak", {
        { {}, 2, { "no bundle given" } },
        { { "--seed", bundle }, 2, { "--seed takes a number" } },
        { { "--seed", "-3", bundle }, 2, { "--seed takes a number" } },
        { { "--seed", "1234567890123456789", bundle }, 2, { "--seed takes a number (at most 18 digits)" } },
        { { "--seed" }, 2, { "--seed takes a number" } },
        { { "--rounds", "0", bundle }, 2, { "--rounds takes a number of 1 or more" } },
        { { "--rounds", "99999999999", bundle }, 2, { "--rounds takes a number of 1 or more" } },
        { { "--load-threads", "many", bundle }, 2, { "--load-threads takes a number" } },
        { { "--loud", bundle }, 2, { "unknown option --loud" } },
        { { bundle, bundle }, 2, { "one bundle only" } },
        { { "--log" }, 2, { "--log takes a file" } },
        { { "--log", temp.folder.getFullPathName(), bundle }, 2, { "cannot write" } },
        { { "--seed", "42", bundle }, 2, { "needs the stand-in unit", "LD_PRELOAD" } },
    });

    expectHelp ("lmt_link_soak", "--log FILE writes it to FILE");
}

//==============================================================================
TEST (UnitStubSerials, AreDecimalAndAnEntryThatIsNoneIsLeftOutWithAMessage)
{
    // Read as octal, 0042 would be 34, and 08 would be no number at all. The accepted range is
    // 0..65535 with both ends included. Blanks around an entry are dropped, but one inside it, as
    // in "4 2", makes the entry invalid.
    const struct { const char* list; std::vector<int> serials; std::vector<const char*> refused; } cases[] {
        { "0042,0099", { 42, 99 }, {} },                 // leading zeros: decimal, not octal
        { "4660", { 4660 }, {} },
        { " 7 , 512,", { 7, 512 }, {} },                 // blanks around, a trailing comma
        { "0,65535", { 0, 65535 }, {} },
        { "abc,42", { 42 }, { "\"abc\"" } },
        { "0x10,08", { 8 }, { "\"0x10\"" } },
        { "-1,65536,4 2", {}, { "\"-1\"", "\"65536\"", "\"4 2\"" } },
    };

    for (const auto& c : cases)
    {
        // A fresh stream for each list, so that the lines counted below belong to this list alone.
        std::ostringstream errors;
        EXPECT_EQ (lmt::stub::parseSerialList (c.list, "LMT_UNIT_STUB_SERIALS", errors), c.serials) << c.list;

        const auto text = errors.str();
        const auto message = juce::String (text);
        // One line for each refused entry and none besides: the trailing comma in " 7 , 512," must
        // not be reported as an empty entry.
        EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), (long) c.refused.size()) << message;

        for (auto* word : c.refused)
        {
            EXPECT_TRUE (message.contains (word)) << c.list << ": " << message;
            // The message carries the name passed to the parser, which tells the user which of
            // several variables holds the bad entry.
            EXPECT_TRUE (message.contains ("LMT_UNIT_STUB_SERIALS")) << message;
        }
    }

    // A single serial must be a number from its first character to its last: 42x is not cut down
    // to 42.
    EXPECT_EQ (lmt::stub::parseSerial ("0042"), 42);
    EXPECT_EQ (lmt::stub::parseSerial (""), std::nullopt);
    EXPECT_EQ (lmt::stub::parseSerial ("42x"), std::nullopt);
}

TEST (UnitStubSerials, APreloadedStubServesTheUnitsAsWrittenAndSaysWhichItLeftOut)
{
    const auto stub = toolsDir().getChildFile ("lmt_unit_stub/liblmt_unit_stub.so");

    // The library is not part of every build. Skipping keeps its absence visible in the results,
    // where a plain return would count as a pass.
    if (! stub.existsAsFile())
        GTEST_SKIP() << "the stand-in unit library is not built here";

    // Any program of the plug-in's opens the HID library when its first instance is made:
    // the preset tool is the quickest.
    TemporaryFolder temp;
    const auto log = temp.folder.getChildFile ("unit.log");
    // Setting ASAN_OPTIONS for the child replaces the inherited value, so that value is read here
    // and extended. With detect_leaks=0 it becomes detect_leaks=0:verify_asan_link_order=0; if it
    // was empty, no colon is put in front. The added option keeps AddressSanitizer from stopping
    // the program because another library is loaded ahead of its runtime.
    const auto asan = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    // The variables go through env, so the library is loaded into the tool and not into the test.
    // Both lists hold one bad entry, to see that the messages name the right variable.
    const auto outcome = run ("lmt_preset", { "--save", temp.folder.getChildFile ("p.kvrp").getFullPathName() }, temp.folder,
                              { "LD_PRELOAD=" + stub.getFullPathName(),
                                "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0",
                                "LMT_UNIT_STUB_SERIALS=0042,abc,0099",
                                "LMT_UNIT_STUB_DENIED=0099,x",
                                "LMT_UNIT_STUB_LOG=" + log.getFullPathName() });

    // A bad entry is left out and reported, but it does not stop the program.
    EXPECT_TRUE (outcome.endedWith (0));
    EXPECT_TRUE (outcome.output.contains ("LMT_UNIT_STUB_SERIALS: \"abc\" is not a serial number")) << outcome.output;
    EXPECT_TRUE (outcome.output.contains ("LMT_UNIT_STUB_DENIED: \"x\" is not a serial number")) << outcome.output;
    // Each line ends in when it was written and the round last set: none yet, round 0.
    const auto firstLine = juce::StringArray::fromLines (log.loadFileAsString())[0].toStdString();
    // regex_match compares the whole line, so extra text fails. The units appear as plain decimals
    // without their leading zeros, and 99 is listed although it is also in the denied list. If no
    // log was written, the first line is an empty string and the check fails without an index
    // error.
    EXPECT_TRUE (std::regex_match (firstLine, std::regex (R"(units: 42,99 \| [0-9]+\.[0-9]{3} s \| round 0)"))) << firstLine;
}
