// Loudness measured in process against the ffmpeg program as the oracle, on media made at test time,
// and "media.operations.find_audio_levels" as scripts see it.
#include "library/audio_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/interpretation.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "script_run.h"
#include "test_media.h"
#include "values/text.h"

namespace tovi::library::testing {
namespace {

// hasLevels states what both the ffmpeg oracle and measureAudioLevels must yield for the file. The
// oracle is checked against the table first, so a wrong table entry is told apart from a wrong
// measurement.
struct OracleCase {
  const char* name;
  bool hasLevels;
};

// The figures are compared as exact strings, " dB\n" ending included, so rounding and formatting
// must match the oracle's output character for character.
TEST(AudioLevels, EqualTheFfmpegProgramsFiguresByteForByte) {
  const OracleCase cases[] = {
      {"tone.wav", true},        {"half.wav", true},        {"silence.wav", true},
      {"h264_aac.mp4", true},    {"two_streams.mkv", true}, {kQuotedName, true},
      {"video_only.mp4", false}, {"x.mp4", false},          {"missing.wav", false},
  };
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = testMediaFolder() / c.name;
    const std::optional<OracleLevels> expected = ffmpegProgramLevels(file);
    MeasurementWatch watch;
    const Result<AudioLevels> ours = measureAudioLevels(file.string(), watch);
    ASSERT_EQ(expected.has_value(), c.hasLevels) << "the oracle disagrees with the table";
    ASSERT_EQ(ours.ok(), c.hasLevels) << (ours ? std::string() : ours.error());
    // Files without levels only need to agree on failing; there are no figures to compare.
    if (!c.hasLevels) continue;
    EXPECT_EQ(ours->maxVolume, expected->maxVolume);
    EXPECT_EQ(ours->meanVolume, expected->meanVolume);
  }
}

TEST(AudioLevels, KnownFiguresOfTheSineTones) {
  // Anchors the oracle itself: lavfi's sine has an amplitude of 1/8, and half of it is 6 dB less.
  MeasurementWatch watch;
  const Result<AudioLevels> tone = measureAudioLevels((testMediaFolder() / "tone.wav").string(), watch);
  const Result<AudioLevels> half = measureAudioLevels((testMediaFolder() / "half.wav").string(), watch);
  ASSERT_TRUE(tone.ok() && half.ok());
  // 20·log10(1/8) ≈ −18.06, printed as −18.1. A sine's mean level is its peak over √2, 3.01 dB
  // lower, giving −21.1.
  EXPECT_EQ(tone->maxVolume, "-18.1 dB\n");
  EXPECT_EQ(tone->meanVolume, "-21.1 dB\n");
  // Halving the amplitude subtracts 20·log10(2) ≈ 6.02 dB from both figures.
  EXPECT_EQ(half->maxVolume, "-24.1 dB\n");
  EXPECT_EQ(half->meanVolume, "-27.1 dB\n");
}

TEST(AudioLevels, OpensOnlyRegularFilesAndNeverAProtocol) {
  const std::filesystem::path folder = testMediaFolder();
  const std::filesystem::path fifo = folder / "pipe.wav";
  // A FIFO left from an earlier run would make mkfifo fail, so any old one is removed first.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A name that reads as a protocol is a file name relative to the working folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working folder changes so the protocol-looking name and "tone.wav" resolve inside the
  // media folder. Every check in the loop is an EXPECT, so the previous folder is always restored
  // after the loop.
  std::filesystem::current_path(folder);
  // Making the name an existing folder means success could only come from treating it as a
  // protocol, which the case rules out.
  std::filesystem::create_directories(folder / "lavfi:sine=frequency=440");
  struct Case {
    std::string path;
    bool hasLevels;
  };
  const Case cases[] = {
      {fifo.string(), false},               // would block for ever
      {folder.string(), false},             // a folder
      {"lavfi:sine=frequency=440", false},  // a folder here, never FFmpeg's generator
      {"/dev/zero", false},                 // a device
      {"tone.wav", true},                   // relative names work
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MeasurementWatch watch;
    const Result<AudioLevels> levels = measureAudioLevels(c.path, watch);
    EXPECT_EQ(levels.ok(), c.hasLevels) << (levels ? std::string() : levels.error());
  }
  std::filesystem::current_path(previous);
}

// The silent case sleeps 40 ms per step without beating, against a 50 ms limit, so it is abandoned
// long before its 20 steps (about 800 ms) end. The beating case beats every 5 ms, about 100 ms in
// all, well inside 2000 ms.
TEST(AudioLevels, AMeasurementWithoutProgressIsAbandoned) {
  struct Case {
    const char* name;
    std::chrono::milliseconds limit;
    bool beats;
    bool finishes;
  };
  const Case cases[] = {
      {"silent past the limit", std::chrono::milliseconds(50), false, false},
      {"beating throughout", std::chrono::milliseconds(2000), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is shared with the work's lambda so it stays valid if the work outlives this
    // iteration. Storing true after the check ends the loop of abandoned work.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const bool finished = runWithStallLimit(
        [beats = c.beats, stop](MeasurementWatch& watch) {
          // Checking watch.abandoned lets abandoned work stop early instead of running all 20
          // steps.
          for (int i = 0; i < 20 && !watch.abandoned && !stop->load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(beats ? 5 : 40));
            if (beats) watch.beat();
          }
        },
        c.limit);
    EXPECT_EQ(finished, c.finishes);
    stop->store(true);
  }
}

// ---- Through scripts ----

// Runs a program with the library and a global "fixture" holding the media folder as "folder" and the
// quoted name as "quoted"; the lines come back sorted, since progress calls and the final callback
// are tasks of their own and may interleave.
ScriptRun runWithMedia(const std::string& name, const std::string& source) {
  interpreter::RunOptions options;
  options.nativeGlobals = nativeGlobals(HeadlessHost::services());
  values::PlainData fixture = {{"folder", testMediaFolder().string()}, {"quoted", std::string(kQuotedName)}};
  // The fixture is made into script objects separately for each interpretation that asks for the
  // global.
  options.nativeGlobals.push_back({"fixture", [fixture](interpreter::PHPInterpretation& interpretation) {
                                     return values::makeIntoObjects(fixture, &interpretation).objectRef();
                                   }});
  ScriptRun run =
      tovi::testing::runFile(tovi::testing::writeTemporaryScript(name, source), std::move(options));
  // Sorting makes the comparison independent of the order the callback tasks happened to run in;
  // the expected lines are sorted the same way.
  std::sort(run.lines.begin(), run.lines.end());
  return run;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Advancing past the inserted text keeps a replacement that contains from from being replaced
  // again. For example, quoting '"' as '\"' does not loop.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A result entry as "log" writes it (compact JSON; the texts end in a line end).
std::string entry(const std::string& maxVolume, const std::string& meanVolume, const std::string& path,
                  const std::string& id) {
  // For example, entry("-18.1", "-21.1", d + "tone.wav", "1") yields {"max_audio_level":"-18.1
  // dB\n",…,"id":1}. The id goes in raw, so text ids must carry their own quotes, as "\"b\"" does.
  return R"({"max_audio_level":")" + maxVolume + R"( dB\n","audio_level":")" + meanVolume +
         R"( dB\n","path":")" + path + R"(","id":)" + id + "}";
}

struct ProgramCase {
  const char* name;
  const char* files;  // a script expression; $d is the media folder with its trailing "/"
  std::vector<std::string> expected;
  const char* diagnostic = nullptr;  // a text one diagnostic line holds, when the run writes one
};

// Progress is k·100/n, logged as the script prints doubles. Two files give 0, 50 and 100; three
// give 0, 33.33333333333333, 66.66666666666666 and 100. A file without audio or missing still
// advances progress but leaves no entry and writes one diagnostic. A non-list argument yields
// empty levels. Every case logs "returned 0".
TEST(FindAudioLevels, ReportsProgressAndOneEntryPerMeasuredFile) {
  const std::string d = testMediaFolder().string() + "/";
  const std::string tone = entry("-18.1", "-21.1", d + "tone.wav", "1");
  const ProgramCase cases[] = {
      {"empty", "[]", {"levels [ ]", "progress 100", "returned 0"}},
      {"not_a_list", "'tone.wav'", {"levels [ ]", "progress 100", "returned 0"}, "not a list"},
      {"two_files",
       "[['path' => $d . 'tone.wav', 'id' => 1], ['path' => $d . 'half.wav', 'id' => 'b']]",
       {"levels [" + tone + "," + entry("-24.1", "-27.1", d + "half.wav", "\"b\"") + "]", "progress 0",
        "progress 100", "progress 50", "returned 0"}},
      {"middle_without_audio",
       "[['path' => $d . 'tone.wav', 'id' => 1], ['path' => $d . 'video_only.mp4', 'id' => 2], "
       "['path' => $d . 'half.wav', 'id' => 3]]",
       {"levels [" + tone + "," + entry("-24.1", "-27.1", d + "half.wav", "3") + "]", "progress 0",
        "progress 100", "progress 33.33333333333333", "progress 66.66666666666666", "returned 0"},
       "video_only.mp4: no audio stream"},
      {"quoted_name",
       "[['path' => $d . $fixture['quoted'], 'id' => ['k' => 'v']]]",
       {"levels [" + entry("-18.1", "-21.1", replaced(d + kQuotedName, "\"", "\\\""), R"({"k":"v"})") + "]",
        "progress 0", "progress 100", "returned 0"}},
      {"missing_file",
       "[['path' => $d . 'missing.wav', 'id' => 7], ['path' => $d . 'tone.wav', 'id' => 1]]",
       {"levels [" + tone + "]", "progress 0", "progress 100", "progress 50", "returned 0"},
       "missing.wav: no such file"},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    // $d is defined first because the files expression in each case refers to it.
    const std::string source = std::string("$d = $fixture['folder'] . '/';\n") + "$files = " + c.files +
                               ";\n"
                               "$result = $media->operations->find_audio_levels($files, function($levels) {\n"
                               "  $object->log('levels ' . $object->toJSON($levels));\n"
                               "}, function($progress) {\n"
                               "  $object->log('progress ' . $progress);\n"
                               "});\n"
                               "$object->log('returned ' . $result);\n";
    const ScriptRun run = runWithMedia(c.name, source);
    EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(run.lines, expected);
    if (c.diagnostic) {
      // A case that names a diagnostic only needs one line to contain it; the others must write
      // none at all.
      EXPECT_TRUE(anyContains(run.diagnostics, c.diagnostic)) << ::testing::PrintToString(run.diagnostics);
    } else {
      EXPECT_TRUE(run.diagnostics.empty()) << ::testing::PrintToString(run.diagnostics);
    }
  }
}

TEST(FindAudioLevels, TwoCallsRunIndependently) {
  const std::string d = testMediaFolder().string() + "/";
  // Each call has its own callbacks, and the a and b prefixes keep their lines apart after
  // sorting. x.mp4 yields no levels, so b still reports 0, 50 and 100 but only one entry.
  const ScriptRun run =
      runWithMedia("two_calls",
                   "$d = $fixture['folder'] . '/';\n"
                   "$ops = $media->operations;\n"
                   "$ops->find_audio_levels([['path' => $d . 'h264_aac.mp4', 'id' => 'a']], "
                   "function($l) { $object->log('a ' . $object->toJSON($l)); }, "
                   "function($p) { $object->log('a ' . $p); });\n"
                   "$ops->find_audio_levels([['path' => $d . 'half.wav', 'id' => 'b'], "
                   "['path' => $d . 'x.mp4', 'id' => 'c']], "
                   "function($l) { $object->log('b ' . $object->toJSON($l)); }, "
                   "function($p) { $object->log('b ' . $p); });\n");
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  // The AAC figures come from the oracle rather than fixed text. escaped turns their line end into
  // the \n that log's JSON writes.
  const std::optional<OracleLevels> aac = ffmpegProgramLevels(d + "h264_aac.mp4");
  ASSERT_TRUE(aac.has_value());
  auto escaped = [](const std::string& level) { return replaced(level, "\n", "\\n"); };
  std::vector<std::string> expected = {
      "a 0",
      "a 100",
      R"(a [{"max_audio_level":")" + escaped(aac->maxVolume) + R"(","audio_level":")" +
          escaped(aac->meanVolume) + R"(","path":")" + d + R"(h264_aac.mp4","id":"a"}])",
      "b 0",
      "b 50",
      "b 100",
      "b [" + entry("-24.1", "-27.1", d + "half.wav", "\"b\"") + "]",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(run.lines, expected);
  EXPECT_TRUE(anyContains(run.diagnostics, "x.mp4")) << ::testing::PrintToString(run.diagnostics);
}

// Runs the built program itself rather than an in-process interpretation, so the command-line path
// must also publish $media.
TEST(FindAudioLevels, TheCommandLineRunPublishesMedia) {
  const std::filesystem::path script = tovi::testing::writeTemporaryScript(
      "command_line",
      "$object->log($object->typeof($media->operations->find_audio_levels));\n"
      "$media->operations->find_audio_levels([['path' => '" +
          (testMediaFolder() / "tone.wav").string() +
          "', 'id' => 5]], function($l) { $object->log($l[0]['id'] . ' ' . $l[0]['max_audio_level']); "
          "}, function($p) { });\n");
  const std::filesystem::path output = script.string() + ".out";
  const ProgramOutput run = runProgram({TOVI_SCRIPT_BINARY, "run", script.string()}, output);
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  // typeof logs "function". The second line is id 5 and the maximum level, whose own trailing line
  // end adds the empty final line.
  EXPECT_EQ(tovi::testing::readFile(output), "function\n5 -18.1 dB\n\n");
}

}  // namespace
}  // namespace tovi::library::testing
