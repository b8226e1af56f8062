/*
 * Saves processor states and restores them whole, damaged or in the middle of a voice rebuild,
 * then checks parameters, grids, change messages and voices. A state is framed XML with a
 * PARAMETERS part and a SPECTROGRAM_DATA part, and the tests make their variants by unwrapping the
 * text, editing it and wrapping it again. The park tests add audio blocks, a fake clock and
 * hand-called timer ticks. There the order matters: a block parks the waveform, and a timer tick
 * after the clock has moved on brings it back. The last test feeds raw text straight to the check
 * that decides whether XML may be parsed.
 */
#include "helpers/PlayingFixture.h"
#include "helpers/ProcessorFixture.h"
#include "helpers/UniqueFolder.h"
#include "presets/HostState.h"

#include <cmath>
#include <cstring>

using pallastra::Param;
using pallastra::test::fakeMilliseconds;

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// XML text in the framework's binary-XML wrapper, as a state blob.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    // The frame is four marker bytes, a four-byte little-endian text length, the UTF-8 text and
    // one zero byte. The length counts the text alone, so a text of 100 bytes gives a blob of 109.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = xmlText.toRawUTF8();
    const auto length = std::strlen (utf8);
    out.writeInt (static_cast<int> (length));
    out.write (utf8, length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Adds a listener for change messages to the processor fixture, along with helpers that fill the
// grids and pass states in and out.
class HostStateTest : public pallastra::test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->addChangeListener (&changes);
    }

    // The counter is a member of this class and is destroyed before the base class part, so it has
    // to leave the processor's listener list here.
    void TearDown() override { processor->removeChangeListener (&changes); }

    // Fills both grids with a pattern that depends on the seed, so that grids painted with
    // different seeds can be told apart. The two step sizes differ as well, which would expose a
    // restore that swapped the harmonic and noise grids.
    void paintGrids (float seed)
    {
        // The grids are shared with other users of the buffer, so writes happen under its mutex.
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        for (int i = 0; i < pallastra::numCells; ++i)
        {
            // fmod wraps the ramp into 0 up to but not including 1. With seed 0.25, cell 3 is 0.25
            // + 1.11 = 1.36 and becomes about 0.36.
            processor->spectrogramBuffer.spectrum[static_cast<size_t> (i)] = std::fmod (seed + 0.37f * static_cast<float> (i), 1.0f);
            processor->spectrogramBuffer.noiseSpectrum[static_cast<size_t> (i)] = std::fmod (seed + 0.11f * static_cast<float> (i), 1.0f);
        }
    }

    juce::MemoryBlock save() const
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    // Change messages are delivered asynchronously, so the queue is emptied here before a test
    // reads the counter. Several sends that are still pending reach a listener as one callback.
    void restore (const juce::MemoryBlock& block)
    {
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        processor->dispatchPendingMessages();
    }

    // The blob's XML text, for editing and rewrapping.
    static juce::String xmlOf (const juce::MemoryBlock& blob)
    {
        // Skips the 8 bytes of marker and length, and leaves out 9 bytes in total because the
        // closing zero is not text either. The blob must be at least 9 bytes long.
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9);
    }

    ChangeCounter changes;
};

TEST_F (HostStateTest, RoundTripRestoresGridsBitForBitAndEveryParameter)
{
    paintGrids (0.25f);
    for (const auto& spec : pallastra::parameterTable)
    {
        auto* p = processor->apvts.getParameter (spec.id);
        // This is a normalised value, and stepped parameters snap it to one of their steps. The
        // comparison below is therefore between the two processors' raw values and not against a
        // fixed number.
        p->setValueNotifyingHost (0.37f);
    }
    // These two get values that differ from a new processor's, so the checks at the end can show
    // that the state did not carry them.
    processor->manualPartialGains[3] = 0.9f;
    processor->currentPresetName = "Kept";
    const auto blob = save();
    const auto savedGrid = processor->spectrogramBuffer.spectrum;
    const auto savedNoise = processor->spectrogramBuffer.noiseSpectrum;

    HalvornAudioProcessor other;
    // No messages are dispatched after this call, so the values checked below must be in place by
    // the time it returns.
    other.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    // Compares bytes, not floats: a rounding in the last bit or a changed sign of zero would fail.
    EXPECT_EQ (std::memcmp (other.spectrogramBuffer.spectrum.data(), savedGrid.data(), sizeof (savedGrid)), 0);
    EXPECT_EQ (std::memcmp (other.spectrogramBuffer.noiseSpectrum.data(), savedNoise.data(), sizeof (savedNoise)), 0);
    for (const auto& spec : pallastra::parameterTable)
        EXPECT_EQ (other.apvts.getRawParameterValue (spec.id)->load(), processor->apvts.getRawParameterValue (spec.id)->load()) << spec.id;

    // Not part of the state.
    EXPECT_EQ (other.manualPartialGains[3], 0.5f);
    EXPECT_EQ (other.currentPresetName, "Blank Preset");

    // The voices play the restored grid.
    auto* voice = dynamic_cast<SimpleSynthVoice*> (other.synth.getVoice (0));
    EXPECT_EQ (voice->currentSpectrumCopy()[100], savedGrid[100]);
}

TEST_F (HostStateTest, BlobLayoutIsTheFrameworkBinaryXml)
{
    const auto blob = save();
    // The size is unsigned, so a shorter blob would make the subtraction below wrap to a huge
    // number. The assertion stops the test first.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = juce::parseXML (xmlOf (blob));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KELVIK_STATE");
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "SPECTROGRAM_DATA");
    const auto harmonic = xml->getChildElement (1)->getStringAttribute ("harmonicData");
    EXPECT_TRUE (harmonic.startsWith ("16384."));
    // A grid is 128 x 32 floats of 4 bytes, which makes 16384 bytes or 131072 bits. At 6 bits a
    // character that needs 21846 characters without padding, after the 6 characters of "16384.".
    EXPECT_EQ (harmonic.length(), 6 + 21846);
}

// The parameter tree has a SPECTROGRAM_STATE child that is empty until
// updateSpectrogramStateFromBuffer() copies the grids into it as nested arrays.
TEST_F (HostStateTest, MirrorShowsArraysAsTextInTheBlob)
{
    auto unmirrored = juce::parseXML (xmlOf (save()));
    auto* mirror = unmirrored->getChildElement (0)->getChildByName ("SPECTROGRAM_STATE");
    ASSERT_NE (mirror, nullptr);
    EXPECT_EQ (mirror->getNumAttributes(), 0);

    paintGrids (0.5f);
    processor->updateSpectrogramStateFromBuffer();
    const auto tree = processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE");
    ASSERT_TRUE (tree["harmonicData"].isArray());
    EXPECT_EQ (tree["harmonicData"].size(), 128);
    EXPECT_EQ (tree["harmonicData"][0].size(), 32);
    // The outer index is the block of 32 cells and the inner index the place within it, so [2][5]
    // is flat cell 2 * 32 + 5 = 69.
    EXPECT_DOUBLE_EQ (static_cast<double> (tree["noiseData"][2][5]),
                      static_cast<double> (processor->spectrogramBuffer.noiseSpectrum[2 * 32 + 5]));

    auto mirrored = juce::parseXML (xmlOf (save()));
    mirror = mirrored->getChildElement (0)->getChildByName ("SPECTROGRAM_STATE");
    // An array turned into an XML attribute leaves only this placeholder. The cell values travel
    // in SPECTROGRAM_DATA, so the mirror in a blob cannot be used to rebuild a grid.
    EXPECT_EQ (mirror->getStringAttribute ("harmonicData"), "[Array]");
    EXPECT_EQ (mirror->getStringAttribute ("noiseData"), "[Array]");
}

TEST_F (HostStateTest, ParametersWithoutTheMirrorChildRemoveIt)
{
    auto xml = juce::parseXML (xmlOf (save()));
    auto* parameters = xml->getChildElement (0);
    // The true argument also deletes the removed element, so the pointer to it must not be used
    // afterwards.
    parameters->removeChildElement (parameters->getChildByName ("SPECTROGRAM_STATE"), true);
    restore (wrap (xml->toString (juce::XmlElement::TextFormat().singleLine())));

    EXPECT_FALSE (processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE").isValid());
    processor->updateSpectrogramStateFromBuffer();  // does nothing, and does not fail
    EXPECT_FALSE (processor->apvts.state.getChildWithName ("SPECTROGRAM_STATE").isValid());
}

// Each case edits a valid blob; the outcome is one of three.
enum class Outcome
{
    ignored,            // nothing changes and no change message
    parametersOnly,     // parameters restored, grids kept, change message
    everything,         // parameters and grids restored
};

// The damage function gets the intact blob and its XML text. Cases that break the frame work on
// the bytes, and cases that break the content edit the text and wrap it again.
struct DamageCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& good, const juce::String& xml)> damage;
    Outcome outcome;
};

juce::String replaceGridText (const juce::String& xml, const char* attribute, const juce::String& newText)
{
    // Moves past the name, the equals sign and the opening quote to the first character of the
    // value: for the 12 letters of harmonicData, 14 places after the match. The first occurrence
    // in the text is the one replaced, and the attribute must be present.
    const auto start = xml.indexOf (juce::String (attribute) + "=\"") + static_cast<int> (std::strlen (attribute)) + 2;
    const auto end = xml.indexOfChar (start, '"');
    return xml.substring (0, start) + newText + xml.substring (end);
}

// A count above the blob's size is cut down to it, so the copy never reads past the end.
juce::MemoryBlock bytesOf (const juce::MemoryBlock& good, size_t count) { return juce::MemoryBlock (good.getData(), juce::jmin (count, good.getSize())); }

TEST_F (HostStateTest, DamagedBlobsChangeOnlyWhatTheyCanCarry)
{
    // The cases fall in two groups. Damage to the frame, the root or the XML as a whole must leave
    // the processor untouched, while damage to a grid's text still lets the parameters through.
    // The grids are taken together or not at all: in "count negative" and "grid missing" only the
    // noise grid is bad, yet the harmonic grid must stay as it was.
    const std::vector<DamageCase> cases = {
        { "magic edited", [] (auto& good, auto&) { auto b = good; static_cast<char*> (b.getData())[0] = 'X'; return b; }, Outcome::ignored },
        { "length 0", [] (auto&, auto&) { return juce::MemoryBlock(); }, Outcome::ignored },
        { "8 bytes", [] (auto& good, auto&) { return bytesOf (good, 8); }, Outcome::ignored },
        { "truncated mid-text", [] (auto& good, auto&) { return bytesOf (good, good.getSize() / 2); }, Outcome::ignored },
        { "stored length 0", [] (auto& good, auto&) { auto b = good; std::memset (static_cast<char*> (b.getData()) + 4, 0, 4); return b; }, Outcome::ignored },
        { "stored length negative", [] (auto& good, auto&) { auto b = good; std::memset (static_cast<char*> (b.getData()) + 4, 0xff, 4); return b; }, Outcome::ignored },
        { "foreign root", [] (auto&, auto& xml) { return wrap (xml.replace ("KELVIK_STATE", "OTHER_STATE")); }, Outcome::ignored },
        { "not xml", [] (auto&, auto&) { return wrap ("this is not xml"); }, Outcome::ignored },
        { "deep nesting", [] (auto&, auto& xml) {
              // The added elements are never closed, so this text is both extremely deep and
              // malformed.
              return wrap (xml.replace ("<SPECTROGRAM_DATA", juce::String::repeatedString ("<a>", 100000) + "<SPECTROGRAM_DATA")); }, Outcome::ignored },
        { "instruction followed by text inside an element", [] (auto&, auto& xml) {
              return wrap (xml.replace ("<SPECTROGRAM_DATA", "<?x?>text<SPECTROGRAM_DATA")); }, Outcome::ignored },
        { "oversized text", [] (auto&, auto& xml) {
              // The padding is one attribute value of 5 MiB in otherwise well-formed XML, so size
              // is the only thing wrong with it.
              return wrap (xml.replace ("<SPECTROGRAM_DATA", "<pad v=\"" + juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\"/><SPECTROGRAM_DATA")); }, Outcome::ignored },
        { "malformed UTF-8 at the end of the text", [] (auto&, auto&) {
              // Built by hand because wrap() takes a juce::String, while these bytes must arrive
              // exactly as written. The byte f0 announces a four-byte character but only one more
              // byte follows, so a decoder that relied on it would read beyond the text. No
              // closing zero is written either.
              juce::MemoryOutputStream out;
              const std::string xml = "<KELVIK_STATE><PARAMETERS></PARAMETERS>x\xf0\x89";
              out.writeInt (0x21324356);
              out.writeInt (static_cast<int> (xml.size()));
              out.write (xml.data(), xml.size());
              return out.getMemoryBlock(); }, Outcome::ignored },
        { "lower-case root", [] (auto&, auto& xml) { return wrap (xml.replace ("KELVIK_STATE", "kelvik_state")); }, Outcome::everything },
        { "standard Base64 grids", [] (auto&, auto& xml) {
              // The block has the right size for a grid, but standard Base64 lacks the leading
              // byte count and dot that the stored format has.
              const auto raw = juce::MemoryBlock (16384, true);
              return wrap (replaceGridText (replaceGridText (xml, "harmonicData", juce::Base64::toBase64 (raw.getData(), raw.getSize())),
                                            "noiseData", juce::Base64::toBase64 (raw.getData(), raw.getSize()))); }, Outcome::parametersOnly },
        { "count 16383", [] (auto&, auto& xml) {
              // Keeps the encoded characters and changes only the count in front of them, so the
              // text claims one byte less than a grid needs.
              const auto text = xml.fromFirstOccurrenceOf ("harmonicData=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
              return wrap (replaceGridText (xml, "harmonicData", "16383." + text.fromFirstOccurrenceOf (".", false, false))); }, Outcome::parametersOnly },
        { "count huge", [] (auto&, auto& xml) { return wrap (replaceGridText (xml, "harmonicData", "2000000000.AAAA")); }, Outcome::parametersOnly },
        { "count negative", [] (auto&, auto& xml) { return wrap (replaceGridText (xml, "noiseData", "-1.AAAA")); }, Outcome::parametersOnly },
        { "grid missing", [] (auto&, auto& xml) { return wrap (xml.replace ("noiseData=", "otherData=")); }, Outcome::parametersOnly },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The blob to damage: distinctive parameters and grids.
        processor->params.setAndNotify (Param::filterCutoff, 1234.0f);
        // The blob is painted with seed 0.75 and the processor later with 0.1, and the cutoff goes
        // from 1234 to 5000. The result therefore shows which of the two states each part came
        // from.
        paintGrids (0.75f);
        const auto good = save();
        const auto goodGrid = processor->spectrogramBuffer.spectrum;

        // The state it lands on: something else.
        processor->params.setAndNotify (Param::filterCutoff, 5000.0f);
        paintGrids (0.1f);
        const auto currentGrid = processor->spectrogramBuffer.spectrum;
        // Set to zero after the preparation, so the count starts fresh for the restore.
        changes.count = 0;

        restore (c.damage (good, xmlOf (good)));

        const auto cutoff = processor->params.raw (Param::filterCutoff);
        const auto& grid = processor->spectrogramBuffer.spectrum;
        switch (c.outcome)
        {
            case Outcome::ignored:
                EXPECT_EQ (cutoff, 5000.0f);
                EXPECT_EQ (grid, currentGrid);
                EXPECT_EQ (changes.count, 0);
                break;
            // A change message is still expected here, since the parameters have changed even
            // though the grids have not.
            case Outcome::parametersOnly:
                EXPECT_EQ (cutoff, 1234.0f);
                EXPECT_EQ (grid, currentGrid);
                EXPECT_EQ (changes.count, 1);
                break;
            // Reached by the lower-case root, which shows that the root's name is matched without
            // regard to case.
            case Outcome::everything:
                EXPECT_EQ (cutoff, 1234.0f);
                EXPECT_EQ (grid, goodGrid);
                EXPECT_EQ (changes.count, 1);
                break;
        }
    }
}

TEST_F (HostStateTest, NonFiniteValuesNeverReachTheSound)
{
    auto xml = juce::parseXML (xmlOf (save()));
    auto* parameters = xml->getChildElement (0);
    for (auto* param : parameters->getChildIterator())
    {
        if (param->getStringAttribute ("id") == "FILTER_CUTOFF")
            param->setAttribute ("value", "nan");
        // The exponent is beyond what a double can hold, so reading this text as a number
        // overflows.
        if (param->getStringAttribute ("id") == "DELAY_TIME")
            param->setAttribute ("value", "1e999");
        if (param->getStringAttribute ("id") == "REVERB_MIX")
            param->setAttribute ("value", "2e1234567890");  // an exponent the number reader overflows on
    }

    pallastra::Grid grid {};
    grid[0] = std::numeric_limits<float>::quiet_NaN();
    grid[1] = std::numeric_limits<float>::infinity();
    grid[2] = 0.5f;
    grid[3] = 1.5f;  // finite values are kept as they are, unclamped
    auto* data = xml->getChildByName ("SPECTROGRAM_DATA");
    // MemoryBlock's own encoding writes the byte count and dot in front, which the grid reader
    // requires. juce::Base64 would have the grid refused before its cells were looked at.
    data->setAttribute ("harmonicData", juce::MemoryBlock (grid.data(), sizeof (grid)).toBase64Encoding());

    // Starts the cutoff away from 20000, so the check below can tell a replaced value from one
    // that was merely left alone.
    processor->params.setAndNotify (Param::filterCutoff, 300.0f);
    restore (wrap (xml->toString (juce::XmlElement::TextFormat().singleLine())));

    EXPECT_EQ (processor->params.raw (Param::filterCutoff), 20000.0f);
    EXPECT_EQ (processor->params.raw (Param::delayTime), 500.0f);
    EXPECT_FLOAT_EQ (processor->params.raw (Param::reverbMix), 0.2f);
    const auto& restored = processor->spectrogramBuffer.spectrum;
    // Non-finite cells become 0 one by one, and the rest of the grid is still accepted.
    EXPECT_EQ (restored[0], 0.0f);
    EXPECT_EQ (restored[1], 0.0f);
    EXPECT_EQ (restored[2], 0.5f);
    EXPECT_EQ (restored[3], 1.5f);
}

// A base waveform parked at 0 while the voices are rebuilt, seen by saves and restores.
class HostStateDuringThePark : public pallastra::test::PlayingFixture
{
protected:
    void TearDown() override
    {
        folder.deleteRecursively();
        PlayingFixture::TearDown();
    }

    static juce::MemoryBlock stateOf (HalvornAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Loads the state into a new processor that never runs a block. No park can begin there, so
    // the parameter still holds the number the state carried.
    static int restoredWaveform (const juce::MemoryBlock& state)
    {
        HalvornAudioProcessor other;
        other.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        return other.params.rawInt (Param::baseWaveform);
    }

    double presetWaveform()
    {
        const auto file = folder.getChildFile ("saved.json");
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (processor->savePresetToFile (file, "Saved", "Tests"));
        // A missing property reads as -1, which keeps it distinct from 0, the value a parked
        // parameter would show.
        return static_cast<double> (juce::JSON::parse (file.loadFileAsString()).getProperty ("baseWaveform", -1.0));
    }

    // The source processor runs no block either, so both parameters are saved just as they were
    // set.
    static juce::MemoryBlock stateWith (int baseWaveform, int voiceCount)
    {
        HalvornAudioProcessor source;
        source.params.setAndNotify (Param::baseWaveform, static_cast<float> (baseWaveform));
        source.params.setAndNotify (Param::voiceCount, static_cast<float> (voiceCount));
        return stateOf (source);
    }

    enum class ParkedBy
    {
        voiceCountChange,
        openedProject,
        presetLoad
    };

    // Parks a base waveform of 2.
    void park (ParkedBy by)
    {
        if (by == ParkedBy::openedProject)
        {
            // There is no settle() on this path: the point is the very first block after the state
            // arrives.
            const auto state = stateWith (2, 2);
            processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            runBlock();
            return;
        }

        settle();
        if (by == ParkedBy::voiceCountChange)
        {
            set (Param::baseWaveform, 2.0f);
            // Lets a block run with waveform 2 before the voice count changes, so that the change
            // meets a waveform already in use.
            runBlock();
            set (Param::voiceCount, 3.0f);
        }
        else
        {
            // Works on a copy, so the factory list keeps its own waveform.
            auto preset = processor->factoryPresets.back();
            preset.baseWaveform = 2;
            processor->loadPreset (preset);
        }
        // Neither the voice count nor the preset is enough by itself: the tests look at the park
        // after this block has run.
        runBlock();
    }

    const juce::File folder = pallastra::test::uniqueTempFolder ("pallastra-park");
};

TEST_F (HostStateDuringThePark, StateAndPresetSavesStoreTheWaveformThatComesBack)
{
    const struct
    {
        const char* how;
        ParkedBy by;
    } cases[] = { { "a voice-count change", ParkedBy::voiceCountChange },
                  { "the first block after a project opens", ParkedBy::openedProject },
                  { "a preset load", ParkedBy::presetLoad } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Each case gets a new processor, so no park or clock state carries over inside it. The
        // base fixture's SetUp and TearDown are called by name on top of the test framework's own
        // calls, and must therefore bear being repeated.
        processor = std::make_unique<HalvornAudioProcessor>();
        PlayingFixture::SetUp();
        park (c.by);
        ASSERT_EQ (processor->params.rawInt (Param::baseWaveform), 0);  // parked
        ASSERT_NE (processor->baseWaveformRestoreTime.load(), 0u);

        // The parameter reads 0 at this moment, so a save that simply copied it would lose the
        // user's waveform 2.
        EXPECT_EQ (restoredWaveform (stateOf (*processor)), 2);
        EXPECT_EQ (presetWaveform(), 2.0);

        // After the park, the saves store what the parameter holds.
        fakeMilliseconds() += 1000;
        // The clock alone changes nothing. It is this tick that sees the time has passed and puts
        // the waveform back.
        processor->timerCallback();
        ASSERT_EQ (processor->params.rawInt (Param::baseWaveform), 2);
        // A value other than the one that was parked shows that the saves no longer use the
        // remembered 2.
        set (Param::baseWaveform, 1.0f);
        EXPECT_EQ (restoredWaveform (stateOf (*processor)), 1);
        EXPECT_EQ (presetWaveform(), 1.0);
        PlayingFixture::TearDown();
    }
}

TEST_F (HostStateDuringThePark, AStateRestoredDuringTheParkKeepsItsOwnWaveform)
{
    const struct
    {
        const char* what;
        juce::MemoryBlock state;
        // The waveform expected from a save made just after the restore, and again from the
        // parameter and voice 0 once the park is over.
        int afterTheSecond;
    } cases[] = {
        { "a state with waveform 3", stateWith (3, 3), 3 },
        { "a state with no waveform", stateWith (0, 3), 0 },
        { "a state with waveform 1 and another voice count", stateWith (1, 5), 1 },  // parked again, its own 1
        { "a state without parameters", wrap ("<KELVIK_STATE/>"), 2 },  // the park goes on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor = std::make_unique<HalvornAudioProcessor>();
        PlayingFixture::SetUp();
        settle();
        set (Param::baseWaveform, 2.0f);
        runBlock();
        set (Param::voiceCount, 3.0f);
        runBlock();
        processor->timerCallback();
        // The clock has not moved since the block, so the tick before this leaves the park in
        // place with 2 remembered.
        ASSERT_EQ (processor->parkedBaseWaveform.load(), 2);

        // The processor already has 3 voices, so the states with voice count 3 ask for no further
        // change of count, while the one with 5 does.
        processor->setStateInformation (c.state.getData(), static_cast<int> (c.state.getSize()));
        runBlock();
        processor->timerCallback();
        EXPECT_EQ (restoredWaveform (stateOf (*processor)), c.afterTheSecond);

        // Three seconds in steps of one, each with a tick and a block, leave time for a second
        // park to begin and end.
        for (int second = 0; second < 3; ++second)
        {
            fakeMilliseconds() += 1000;
            processor->timerCallback();
            runBlock();
        }
        EXPECT_EQ (processor->params.rawInt (Param::baseWaveform), c.afterTheSecond);
        // Checks the voice as well as the parameter, because the two could differ if the restored
        // value never reached the sound.
        EXPECT_EQ (voice (0)->baseWaveform, c.afterTheSecond);
        PlayingFixture::TearDown();
    }
}

TEST (XmlGuard, CountsOnlyRealElementsAndRefusesInstructionsInsideThem)
{
    const struct
    {
        const char* text;
        // The limit itself is still allowed: the same three elements pass at 3 and fail at 2. The
        // instruction cases use 8, far more than they contain, so their refusal cannot come from
        // the count.
        int limit;
        bool safe;
    } cases[] = {
        { "<a><b><c/></b></a>", 3, true },
        { "<a><b><c></c></b></a>", 2, false },
        { "<?xml version=\"1.0\"?><a x=\"<b>/>\"><!-- <c><d><e> --><![CDATA[<f><g>]]></a>", 1, true },
        { "<a>", 0, false },
        { "<a><b/><?x?>text</a>", 8, false },
        { "<a/><?x?>", 8, false },
        { "<a b='x><?y?>z</a>", 8, false },
        { "  <?xml version=\"1.0\"?> <?other?>\n<a/>", 8, true },
    };
    // Tags inside quoted values, comments and CDATA do not count, which is why the third text
    // passes with a limit of 1. Instructions pass before the root element but not inside or after
    // it.
    for (const auto& c : cases)
        EXPECT_EQ (pallastra::hoststate::xmlIsSafeToParse (c.text, std::strlen (c.text), c.limit), c.safe) << c.text;
}
}  // namespace
