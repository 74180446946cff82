/*
 * The correct-answer sound: a short two-note chime, computed here and
 * written as a WAV file (16-bit PCM, mono, 44100 Hz).
 *
 *   make_chime OUTPUT
 *
 * Each note is a bell-like sum of a few partials that die away; the second
 * note, a major third higher, comes in shortly after the first.  The samples
 * are a fixed computation, so the file is the same on every build.
 */
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "source_text.h"

namespace {

const int kRate = 44100;
const double kSeconds = 0.9;
const double kPi = 3.14159265358979323846;

struct Note {
  double start;     /* seconds */
  double frequency; /* Hz */
  double loudness;
};

/* Partials of a small bell: frequency ratio, strength, decay per second. */
const double kPartials[][3] = {
    {1.0, 1.0, 5.0}, {2.0, 0.35, 8.0}, {3.01, 0.12, 12.0}, {4.2, 0.05, 16.0}};

std::vector<double> chime() {
  const Note notes[] = {{0.0, 1046.50, 0.8}, {0.11, 1318.51, 1.0}}; /* C6, then E6 */
  std::vector<double> samples(static_cast<size_t>(kRate * kSeconds), 0.0);
  for (const Note& note : notes) {
    for (size_t i = static_cast<size_t>(note.start * kRate); i < samples.size(); ++i) {
      const double t = i / double(kRate) - note.start;
      const double attack = std::min(1.0, t / 0.004);
      const double fade =
          std::min(1.0, (kSeconds - i / double(kRate)) / 0.05); /* no click at the end */
      for (const auto& partial : kPartials) {
        samples[i] += note.loudness * attack * fade * partial[1] * std::exp(-partial[2] * t) *
                      std::sin(2 * kPi * note.frequency * partial[0] * t);
      }
    }
  }
  double peak = 0;
  for (const double sample : samples) peak = std::max(peak, std::fabs(sample));
  for (double& sample : samples) sample *= 0.55 / peak;
  return samples;
}

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string wavFile(const std::vector<double>& samples) {
  std::string data;
  for (const double sample : samples) {
    const long value = std::lround(sample * 32767);
    putLittleEndian(data, static_cast<uint32_t>(static_cast<int16_t>(value)), 2);
  }
  std::string wav = "RIFF";
  putLittleEndian(wav, static_cast<uint32_t>(36 + data.size()), 4);
  wav += "WAVEfmt ";
  putLittleEndian(wav, 16, 4); /* format chunk size */
  putLittleEndian(wav, 1, 2);  /* PCM */
  putLittleEndian(wav, 1, 2);  /* mono */
  putLittleEndian(wav, kRate, 4);
  putLittleEndian(wav, kRate * 2, 4); /* bytes per second */
  putLittleEndian(wav, 2, 2);         /* bytes per frame */
  putLittleEndian(wav, 16, 2);        /* bits per sample */
  wav += "data";
  putLittleEndian(wav, static_cast<uint32_t>(data.size()), 4);
  return wav + data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_chime OUTPUT\n";
    return 2;
  }
  try {
    writeFile(argv[1], wavFile(chime()));
  } catch (const std::exception& e) {
    std::cerr << "make_chime: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
