// dunmere-bench: renders built-in workloads through the instrument's real
// processor, one core, and prints how much faster than real time it runs.
#include "PresetListBench.h"
#include "RigBench.h"
#include "SampleLibraryBench.h"
#include "ThreadClock.h"
#include "Workloads.h"
#include "WorstBlock.h"

#include "engine/modes/ModeKernels.h"
#include "processor/DunmereAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace dunmere
{
namespace
{
// One size for all the renders in run; the figures per block printed below are meaningless without
// it, and two builds compare only if they share it.
constexpr int blockSize = 256;

// Adds up the modes of the voices whose note is active; a voice that has gone inactive counts
// nothing, whatever its modeCount still holds. A sum of 0 is what marks a stretch as idle further
// down.
int liveModes (const StringBank& bank)
{
    int count = 0;
    for (const auto& voice : bank.voices)
        if (voice.note.active)
            count += voice.modeCount;
    return count;
}

constexpr double profileWindowSeconds = 5.0;

// CPU time and live modes of one stretch of a render.
struct ProfileWindow
{
    // Sums over the window's blocks, not means; readers divide by the block count, which may be 0.
    double cpuSeconds = 0.0;
    double liveModes = 0.0;
    long long blocks = 0;
};

struct BenchResult
{
    // The audio rendered, in whole blocks, so it can be slightly longer than the workload asks
    // for.
    double audioSeconds = 0.0;
    // Covers the whole render loop, with the feeding of MIDI and the level sums; the profile's
    // times cover processBlock alone.
    double cpuSeconds = 0.0;
    double meanLiveModes = 0.0;
    // Of the left channel, over the whole render.
    double rms = 0.0;
    std::vector<ProfileWindow> profile;
};

// Renders the workload from start to end on a new processor. The parameters are set after
// prepareToPlay and before the first block, and the workload must last at least one sample, since
// the means divide by the number of blocks.
BenchResult run (const Workload& workload)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& instrument = dynamic_cast<DunmereAudioProcessor&> (*processor);
    processor->setPlayConfigDetails (0, 2, workload.sampleRate, blockSize);
    processor->prepareToPlay (workload.sampleRate, blockSize);
    if (workload.autoSustain)
    {
        // The gate to recorded samples is closed by the tone knob, so the strings play.
        auto* autoSustain = instrument.parameters.getParameter ("auto_sustain");
        autoSustain->setValueNotifyingHost (1.0f);
        auto* tone = instrument.parameters.getParameter ("bridge_tone");
        // The setter takes a value from 0 to 1, so the knob's own 9.0 is converted through the
        // parameter's range first.
        tone->setValueNotifyingHost (tone->convertTo0to1 (9.0f));
    }
    if (workload.strumMode)
    {
        instrument.parameters.getParameter ("strum")->setValueNotifyingHost (1.0f);
        instrument.parameters.getParameter ("voicing")->setValueNotifyingHost (1.0f);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto totalSamples = (long long)(workload.seconds * workload.sampleRate);
    size_t nextEvent = 0;
    double modeSum = 0.0;
    double squareSum = 0.0;
    long long blocks = 0;
    // At 48 kHz 5 s make 937 whole blocks of 256, so a window is a little shorter than its label.
    // The lower bound of 1 keeps the divisions by this from dividing by zero.
    const auto blocksPerWindow = std::max (1LL, (long long)(profileWindowSeconds * workload.sampleRate) / blockSize);
    // One window more than the whole division gives, so that the last block has a place: 12 s at
    // 48 kHz are 2250 blocks, which fall in windows 0 to 2. The last window can stay empty.
    std::vector<ProfileWindow> profile ((size_t)((totalSamples / blockSize) / blocksPerWindow + 1));

    const auto started = threadCpuSeconds();
    // Goes on while a block starts before the end, so the last one may run past it and is rendered
    // in full.
    for (long long blockStart = 0; blockStart < totalSamples; blockStart += blockSize)
    {
        midi.clear();
        // Takes the events before this block's end and leaves the rest for later blocks. An event
        // out of time order would hold back those behind it or get a negative offset.
        while (nextEvent < workload.events.size() && workload.events[nextEvent].sample < blockStart + blockSize)
        {
            const auto& e = workload.events[nextEvent++];
            midi.addEvent (e.message, (int)(e.sample - blockStart));
        }

        buffer.clear();
        const auto blockStarted = threadCpuSeconds();
        processor->processBlock (buffer, midi);
        auto& window = profile[(size_t)(blocks / blocksPerWindow)];
        window.cpuSeconds += threadCpuSeconds() - blockStarted;
        // Counted after the block's time is taken, so the walk over the voices is not charged to
        // the window.
        window.liveModes += liveModes (instrument.strings());
        ++window.blocks;

        modeSum += liveModes (instrument.strings());
        for (int i = 0; i < blockSize; ++i)
            squareSum += (double)buffer.getSample (0, i) * (double)buffer.getSample (0, i);
        ++blocks;
    }
    const auto cpu = threadCpuSeconds() - started;
    processor->releaseResources();

    // Uses the blocks rendered rather than totalSamples, so that a last block running past the end
    // counts the same in the length and in the level.
    const auto rendered = (double)(blocks * blockSize);
    return { rendered / workload.sampleRate, cpu, modeSum / (double)blocks, std::sqrt (squareSum / rendered), profile };
}
// CPU per block over the decays: slow arithmetic on vanishing values would
// show as a rising cost per live mode towards the end of each decay.
void printDecayProfile (const std::vector<ProfileWindow>& profile)
{
    for (size_t i = 0; i < profile.size(); ++i)
    {
        const auto& w = profile[i];
        // The spare window at the end can be empty and has no mean.
        if (w.blocks == 0)
            continue;
        const auto microsecondsPerBlock = w.cpuSeconds / (double)w.blocks * 1e6;
        const auto modes = w.liveModes / (double)w.blocks;
        // parseFigures scans this line when another build prints it, up to the words "live modes";
        // a change to that part must be made there too. A stretch without modes shows 0 for the
        // cost per mode.
        std::printf ("  %5.0f-%-5.0f s  %8.2f us/block  %6.1f live modes  %7.4f us per mode and block\n",
                     (double)i * profileWindowSeconds,
                     (double)(i + 1) * profileWindowSeconds,
                     microsecondsPerBlock,
                     modes,
                     modes > 0.0 ? microsecondsPerBlock / modes : 0.0);
    }
}

// What one run of one workload measured, in the form both builds print.
struct Figures
{
    // The key by which find matches a workload between rounds and builds.
    std::string name;
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;
    double meanLiveModes = 0.0;
    double idleMicrosecondsPerBlock = -1.0; // over the silent stretches; negative when there are none
};

// Seconds of audio per second of CPU: 60 s rendered in 2 s give 30x.
double realTime (const Figures& f) { return f.audioSeconds / f.cpuSeconds; }

// The printed figures carry no sample rate, so it is derived from the name. It has to agree with
// the rates given in allWorkloads.
double sampleRateOf (const std::string& workload) { return workload == "hires" ? 96000.0 : 48000.0; }

// CPU per live mode and 256-sample block.
double microsecondsPerModeBlock (const Figures& f)
{
    // For example, 10 s at 48 kHz are 1875 blocks; 0.3 s of CPU with 100 live modes on average
    // come to 1.6 us.
    const auto blocks = f.audioSeconds * sampleRateOf (f.name) / blockSize;
    return f.meanLiveModes > 0.0 ? f.cpuSeconds * 1e6 / blocks / f.meanLiveModes : 0.0;
}

// Takes the windows in which no block ended with a live mode and weighs them by their blocks. A
// window where strings ring for even one block is left out, since its time is not that of an idle
// instrument.
double idleOf (const std::vector<ProfileWindow>& profile)
{
    double cpu = 0.0;
    long long blocks = 0;
    for (const auto& w : profile)
        if (w.blocks > 0 && w.liveModes <= 0.0)
        {
            cpu += w.cpuSeconds;
            blocks += w.blocks;
        }
    return blocks > 0 ? cpu / (double)blocks * 1e6 : -1.0;
}

// The names serve as the choices of --workload and as the first word of the printed lines, so they
// must be distinct and hold no spaces, or parseFigures could not read them back.
std::vector<Workload> allWorkloads()
{
    return { strumWorkload ("strum", 48000.0), leadWorkload (48000.0),  strumWorkload ("hires", 96000.0),
             decayWorkload (48000.0),          chordWorkload (48000.0), scrapeWorkload (48000.0) };
}

// Runs every workload (or the one named) once, printing the figures as it goes when asked to.
std::vector<Figures> runAll (bool print, const std::string& only = {})
{
    // A name that matches nothing here, such as "flood", gives an empty result without an error;
    // the command line checks names beforehand.
    std::vector<Figures> all;
    for (const auto& workload : allWorkloads())
    {
        if (!only.empty() && only != workload.name)
            continue;
        const auto r = run (workload);
        all.push_back ({ workload.name, r.audioSeconds, r.cpuSeconds, r.meanLiveModes, idleOf (r.profile) });
        if (!print)
            continue;
        // parseFigures reads this line back from another build, so its words and their order are a
        // contract between builds; widths and spacing may change, as the scan accepts any run of
        // blanks.
        std::printf ("%-6s audio %6.2f s  cpu %7.3f s  real-time %6.2fx  mean live modes %6.1f  output rms %.9f\n",
                     workload.name,
                     r.audioSeconds,
                     r.cpuSeconds,
                     r.audioSeconds / r.cpuSeconds,
                     r.meanLiveModes,
                     r.rms);
        if (workload.autoSustain)
            printDecayProfile (r.profile);
        std::fflush (stdout);
    }

    // The strum phrase through the processor with the rig off and with every stage of it on.
    if (only.empty() || only == "rig")
    {
        const auto r = runRigBench (strumWorkload ("rig", 48000.0));
        // The rig's entry takes the CPU time with the stages on and has no idle figure.
        all.push_back ({ "rig", r.audioSeconds, r.onCpuSeconds, r.meanLiveModes, -1.0 });
        if (print)
        {
            printRigBench ("rig", r);
            std::fflush (stdout);
        }
    }
    return all;
}

// Reads the figures another build of this bench printed (the same lines as runAll).
std::vector<Figures> parseFigures (const std::string& text)
{
    // Goes through the text line by line and passes over what fits neither pattern, such as the
    // heading and the flood lines.
    std::vector<Figures> all;
    std::istringstream lines (text);
    std::string line;
    double idleCpu = 0.0;
    int idleWindows = 0;
    while (std::getline (lines, line))
    {
        char name[32] {};
        Figures f;
        double rms = 0.0;
        // The width 31 leaves room for the terminator in name. The real-time factor is read and
        // dropped, which is why five values are expected; realTime works it out again from the two
        // times.
        if (std::sscanf (line.c_str(),
                         "%31s audio %lf s cpu %lf s real-time %*fx mean live modes %lf output rms %lf",
                         name,
                         &f.audioSeconds,
                         &f.cpuSeconds,
                         &f.meanLiveModes,
                         &rms) == 5)
        {
            f.name = name;
            all.push_back (f);
            continue;
        }
        double from = 0.0;
        double to = 0.0;
        double micros = 0.0;
        double modes = 0.0;
        // A profile line belongs to the workload line before it, so it counts only once there is
        // one. The modes are printed with one decimal, so a mean below 0.05 reads as 0 here, and
        // each silent window weighs the same.
        if (!all.empty() && std::sscanf (line.c_str(), " %lf-%lf s %lf us/block %lf live modes", &from, &to, &micros, &modes) == 4 && modes <= 0.0)
        {
            idleCpu += micros;
            ++idleWindows;
            all.back().idleMicrosecondsPerBlock = idleCpu / idleWindows;
        }
    }
    return all;
}

// Within single quotes the shell takes everything literally except the quote itself, which is
// written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string quotedForShell (const std::string& path)
{
    std::string quoted = "'";
    for (auto c : path)
        quoted += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return quoted + "'";
}

// Runs the binary without arguments, so it goes through its default workloads, and drops its error
// output. The shell looks up a name without a slash in PATH, not in the current folder.
bool runOther (const std::string& binary, std::vector<Figures>& figures)
{
    auto* pipe = popen ((quotedForShell (binary) + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::string text;
    char chunk[4096];
    // Reads until the other side closes the pipe. Closing earlier could cut the program off in the
    // middle of its output and turn its status into a failure.
    while (auto n = std::fread (chunk, 1, sizeof chunk, pipe))
        text.append (chunk, n);
    const auto status = pclose (pipe);
    figures = parseFigures (text);
    // Output alone is not enough: a program that printed some figures and then failed is refused
    // too.
    return status == 0 && !figures.empty();
}

// The pointer refers into the given list and is valid while that list is unchanged; null when the
// name is absent.
const Figures* find (const std::vector<Figures>& all, const std::string& name)
{
    for (const auto& f : all)
        if (f.name == name)
            return &f;
    return nullptr;
}

// The fastest of each workload's rounds: load from elsewhere on the machine
// (a busy sibling hyperthread, another build) only ever slows a run down.
std::vector<Figures> fastestOf (const std::vector<std::vector<Figures>>& rounds)
{
    // The CPU time and the idle time are each the least over the rounds and may come from
    // different ones. The length and the mean live modes are kept from the first round, which also
    // decides which workloads appear.
    std::vector<Figures> result;
    if (rounds.empty())
        return result;
    for (const auto& first : rounds.front())
    {
        auto fastest = first;
        for (const auto& round : rounds)
            if (const auto* f = find (round, first.name))
            {
                fastest.cpuSeconds = std::min (fastest.cpuSeconds, f->cpuSeconds);
                // A negative value means not measured; without these checks it would win every
                // minimum.
                if (f->idleMicrosecondsPerBlock >= 0.0)
                    fastest.idleMicrosecondsPerBlock = fastest.idleMicrosecondsPerBlock < 0.0
                                                           ? f->idleMicrosecondsPerBlock
                                                           : std::min (fastest.idleMicrosecondsPerBlock, f->idleMicrosecondsPerBlock);
            }
        result.push_back (fastest);
    }
    return result;
}

// Goes from the narrowest set to the widest; compare's columns follow this order.
std::vector<InstructionSet> runnableSets()
{
    std::vector<InstructionSet> sets;
    for (auto set : { InstructionSet::baseline, InstructionSet::avx2, InstructionSet::avx512 })
        if (processorRuns (set))
            sets.push_back (set);
    return sets;
}

// Each round runs the other binary once and then this build once per instruction set, so a slow
// spell of the machine tends to touch both sides. The tables come after the last round, from the
// fastest figures.
int compare (const std::string& other, int rounds)
{
    const auto sets = runnableSets();
    // The set active on entry, put back after each round's runs.
    const auto widest = activeInstructionSet();
    std::vector<std::vector<Figures>> otherRounds;
    // Indexed by instruction set, then round, then workload; the first index goes with sets.
    std::vector<std::vector<std::vector<Figures>>> ownRounds (sets.size());
    for (int round = 0; round < rounds; ++round)
    {
        // Progress goes to the error stream, so that standard output holds the tables alone.
        std::fprintf (stderr, "compare: round %d of %d\n", round + 1, rounds);
        std::vector<Figures> figures;
        // One failed run ends the whole comparison, and the rounds already done are not printed.
        if (!runOther (other, figures))
        {
            std::fprintf (stderr, "dunmere-bench: %s did not run or printed no figures\n", other.c_str());
            return 1;
        }
        otherRounds.push_back (figures);
        for (size_t s = 0; s < sets.size(); ++s)
        {
            useInstructionSet (sets[s]);
            ownRounds[s].push_back (runAll (false));
        }
        useInstructionSet (widest);
    }

    const auto old = fastestOf (otherRounds);
    std::vector<std::vector<Figures>> own;
    for (const auto& r : ownRounds)
        own.push_back (fastestOf (r));

    std::printf ("fastest of %d alternating rounds; other build: %s\n\n", rounds, other.c_str());
    std::printf ("real-time factor (x) and speed-up over the other build\n%-7s %9s", "", "other");
    for (auto set : sets)
        std::printf (" %19s", instructionSetName (set));
    std::printf ("\n");
    // The rows follow the other build's list, so a workload that this build alone has gets no row.
    for (const auto& o : old)
    {
        std::printf ("%-7s %8.2fx", o.name.c_str(), realTime (o));
        for (const auto& figures : own)
            if (const auto* f = find (figures, o.name))
                std::printf (" %8.2fx (%5.2fx)", realTime (*f), o.cpuSeconds / f->cpuSeconds);
        std::printf ("\n");
    }

    std::printf ("\nus per live mode and %d-sample block\n", blockSize);
    for (const auto& o : old)
    {
        // The cost per mode has no meaning for a workload without live modes.
        if (o.meanLiveModes <= 0.0)
            continue;
        std::printf ("%-7s %9.4f", o.name.c_str(), microsecondsPerModeBlock (o));
        for (const auto& figures : own)
            if (const auto* f = find (figures, o.name))
                std::printf (" %19.4f", microsecondsPerModeBlock (*f));
        std::printf ("\n");
    }

    std::printf ("\nidle instrument, us per %d-sample block (and speed-up)\n", blockSize);
    for (const auto& o : old)
    {
        if (o.idleMicrosecondsPerBlock < 0.0)
            continue;
        std::printf ("%-7s %9.2f", o.name.c_str(), o.idleMicrosecondsPerBlock);
        // Above 0 rules out both the -1 of a workload without silent stretches and a division by
        // zero.
        for (const auto& figures : own)
            if (const auto* f = find (figures, o.name); f != nullptr && f->idleMicrosecondsPerBlock > 0.0)
                std::printf (" %10.2f (%5.2fx)", f->idleMicrosecondsPerBlock, o.idleMicrosecondsPerBlock / f->idleMicrosecondsPerBlock);
        std::printf ("\n");
    }
    return 0;
}

// Not one of allWorkloads: the name leads runAll to run nothing and leaves the work to
// printEventFloods.
constexpr const char* floodWorkloadName = "flood";

// Notes replaced on their string at the same sample position cost their
// placement alone; spread over the block, each position can excite every string.
void printEventFloods()
{
    // Eight lines, four sizes for each placement. The percentage is that of the median, not the
    // slowest: 64 frames at 48 kHz last 1333 us, so a median of 200 us shows as 15 %.
    for (auto spread : { false, true })
        for (auto noteOns : { 100, 500, 1000, 2000 })
        {
            const auto f = measureEventFlood (noteOns, spread);
            std::printf ("flood  %4d note-ons %-34s median %8.1f us  slowest %8.1f us  (%5.1f %% of the %.0f us deadline)\n",
                         f.noteOns,
                         spread ? "spread over a 64-frame block" : "at one sample of a 64-frame block",
                         f.medianMicroseconds,
                         f.slowestMicroseconds,
                         f.medianMicroseconds / f.deadlineMicroseconds * 100.0,
                         f.deadlineMicroseconds);
        }
}

// Returns 2 for the caller to pass on as the exit status, apart from the 1 of a run that failed.
int usage()
{
    std::fprintf (stderr,
                  "usage: dunmere-bench [--isa baseline|avx2|avx512] [--workload strum|lead|hires|decay|chords|scrape|flood|rig]\n"
                  "       dunmere-bench --compare OTHER_BENCH_BINARY [--rounds N]\n"
                  "       dunmere-bench --sample-library PROGRAM_FOLDER\n"
                  "       dunmere-bench --worst-block\n"
                  "       dunmere-bench --preset-list\n"
                  "  --isa      run the mode loops built for that instruction set\n"
                  "  --compare  run the other build's workloads and this build's (each instruction set)\n"
                  "             alternately, and print the ratios\n"
                  "  --sample-library  time the index build of the library found from that program folder and\n"
                  "             count the audio thread's major page faults over a 30 s performance from it\n"
                  "  --worst-block  the CPU time of every block of a hard live phrase at 32, 64 and 128 frames:\n"
                  "             percentiles against the deadline and the kind of the worst blocks,\n"
                  "             with the rig off and with every stage of it on\n"
                  "  --preset-list  how long listing a folder of 1,000 user presets takes, against 100 ms\n");
    return 2;
}

// Reads all the options first and then does one job. If several are given, the order of the checks
// below decides: --compare, --worst-block, --preset-list, --sample-library, then the workloads.
int runCommandLine (int argc, char** argv)
{
    std::string other;
    std::string only;
    std::string libraryProgramFolder;
    int rounds = 5;
    bool worstBlock = false;
    bool presetList = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches none of the branches and so ends in
        // the usage text.
        const auto hasValue = i + 1 < argc;
        if (arg == "--isa" && hasValue)
        {
            const std::string name = argv[++i];
            auto chosen = false;
            for (auto set : { InstructionSet::baseline, InstructionSet::avx2, InstructionSet::avx512 })
                if (name == instructionSetName (set))
                {
                    // Takes effect while the options are still being read, so it holds for
                    // whichever job follows.
                    if (!useInstructionSet (set))
                    {
                        std::fprintf (stderr, "dunmere-bench: this processor does not run %s\n", name.c_str());
                        return 1;
                    }
                    chosen = true;
                }
            if (!chosen)
                return usage();
        }
        else if (arg == "--worst-block")
        {
            worstBlock = true;
        }
        else if (arg == "--preset-list")
        {
            presetList = true;
        }
        else if (arg == "--compare" && hasValue)
        {
            other = argv[++i];
        }
        else if (arg == "--sample-library" && hasValue)
        {
            libraryProgramFolder = argv[++i];
        }
        else if (arg == "--workload" && hasValue)
        {
            only = argv[++i];
            const auto names = allWorkloads();
            // The flood and the rig are accepted by name, as neither is in allWorkloads.
            if (only != floodWorkloadName && only != "rig" && std::none_of (names.begin(), names.end(), [&only] (const Workload& w) { return only == w.name; }))
                return usage();
        }
        else if (arg == "--rounds" && hasValue)
        {
            char* end = nullptr;
            const auto n = std::strtol (argv[++i], &end, 10);
            // Refuses trailing characters, as in 5x; an empty value parses as 0 and falls to the
            // lower limit, and a number too large for a long is clamped and falls to the upper
            // one.
            if (*end != '\0' || n < 1 || n > 100)
                return usage();
            rounds = (int)n;
        }
        else
        {
            return usage();
        }
    }

    // Has to exist before the first processor is made and outlive the last; as a local it lasts
    // until the chosen job has returned. Wrong options are turned away before it.
    juce::ScopedJuceInitialiser_GUI juce;
    // The name given to --workload is not passed on: a comparison runs all of this build's
    // workloads.
    if (!other.empty())
        return compare (other, rounds);
    if (worstBlock)
        return benchWorstBlock();
    if (presetList)
        return benchPresetList();
    // A relative folder is taken from the current directory; an absolute path is used as it is.
    if (!libraryProgramFolder.empty())
        return benchSampleLibrary (juce::File::getCurrentWorkingDirectory().getChildFile (libraryProgramFolder));

    std::printf ("mode loops: %s, processor object %zu bytes\n", instructionSetName (activeInstructionSet()), sizeof (DunmereAudioProcessor));
    runAll (true, only);
    // The floods are part of the default run, after the workloads; naming another workload leaves
    // them out.
    if (only.empty() || only == floodWorkloadName)
        printEventFloods();
    return 0;
}
} // namespace
} // namespace dunmere

int main (int argc, char** argv) { return dunmere::runCommandLine (argc, argv); }
