#pragma once

// Recorded notes from the external sample library.
// Silent placeholder with the operations the processor calls.
class SampleVoiceBank
{
public:
    void prepare (double hostSampleRate);
    void stopAll();
    bool shouldUseSamples (bool autoSustain,
                           int pickup,
                           float bendSemitones,
                           float bridgeVolume,
                           float bridgeTone,
                           float neckVolume,
                           float neckTone,
                           int articulation) const;
    bool startNote (int note, float velocity, int articulation);
    float renderNextSample();
};
