/*
 * Writes a sine tone or silence as interleaved stereo, keeping the phase between calls so
 * consecutive chunks join without a jump.
 */
#include "remote/test_tone.h"

#include <cmath>

namespace remote {

void TestTone::Fill(bool on, int16_t* samples, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    // The conversion truncates toward zero.
    const int16_t v = on ? static_cast<int16_t>(std::sin(phase_) * kToneAmplitude) : 0;
    samples[2 * i] = v;
    samples[2 * i + 1] = v;
    phase_ += kTonePhaseStep;
  }
}

}  // namespace remote
