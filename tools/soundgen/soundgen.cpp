// Synthesises the demo sounds and music: short WAV effects, a voice, a looped hum with its
// .SLI sidecar, and Ogg Vorbis tracks carrying the "COMMENT=start,end" loop comment.
// Output is deterministic: fixed synthesis, fixed stream serial numbers, no time stamps.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/WaveFormat.h"
#include "platform/audio/WaveWriter.h"
#include "platform/os/FileSystem.h"

namespace {

const uint32_t kRate = 44100;
const double kPi = 3.14159265358979323846;
const float kVorbisQuality = 0.2f;
const int kEncodeBlock = 1024;

using Samples = std::vector<float>;  // interleaved, -1..1

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

// A tone gliding from f0 to f1 with a few harmonics, a short attack and an exponential decay.
Samples Tone(double seconds, double f0, double f1, double decay, int harmonics, double gain) {
    size_t n = size_t(seconds * kRate);
    Samples out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double f = f0 + (f1 - f0) * t / seconds;
        phase += 2 * kPi * f / kRate;
        double v = 0;
        for (int h = 1; h <= harmonics; ++h) {
            v += std::sin(phase * h) / h;
        }
        double attack = std::min(1.0, t / 0.004);
        double release = std::min(1.0, (seconds - t) / 0.01);
        out[i] = float(gain * v * attack * release * std::exp(-decay * t));
    }
    return out;
}

Samples Concat(std::initializer_list<Samples> parts) {
    Samples out;
    for (const Samples& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Noise from a fixed linear congruential sequence, for hits and bursts.
Samples Noise(double seconds, double decay, double gain, uint32_t seed) {
    size_t n = size_t(seconds * kRate);
    Samples out(n);
    uint32_t x = seed;
    float low = 0;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        float white = float(int32_t(x >> 8) - (1 << 23)) / float(1 << 23);
        low += 0.25f * (white - low);
        double t = double(i) / kRate;
        out[i] = float(gain * low * std::exp(-decay * t) * std::min(1.0, (seconds - t) / 0.01));
    }
    return out;
}

// A vowel-like voice: a glottal pulse train shaped by formant weights, with a pitch contour.
Samples Voice(double seconds, double pitch, const std::vector<double>& formants) {
    size_t n = size_t(seconds * kRate);
    Samples out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double f = pitch * (1.0 + 0.12 * std::sin(2 * kPi * 1.3 * t) - 0.1 * t / seconds);
        phase += 2 * kPi * f / kRate;
        double v = 0;
        for (int h = 1; h <= 30; ++h) {
            double hf = f * h;
            double w = 0;
            for (double formant : formants) {
                double d = (hf - formant) / 120.0;
                w += std::exp(-d * d);
            }
            v += w * std::sin(phase * h) / std::sqrt(double(h));
        }
        double syllable = 0.55 + 0.45 * std::sin(2 * kPi * 3.0 * t);
        double edge = std::min(1.0, std::min(t / 0.03, (seconds - t) / 0.05));
        out[i] = float(0.12 * v * syllable * edge);
    }
    return out;
}

// The samples scaled by gain, clipped to full scale.
Samples Louder(Samples s, float gain) {
    for (float& v : s) v = std::max(-1.0f, std::min(1.0f, v * gain));
    return s;
}

std::string Pcm16(const Samples& s) {
    std::string bytes(s.size() * 2, '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        float c = std::max(-1.0f, std::min(1.0f, s[i]));
        int16_t v = int16_t(std::lrint(c * 32767.0f));
        bytes[2 * i] = char(v & 0xff);
        bytes[2 * i + 1] = char((v >> 8) & 0xff);
    }
    return bytes;
}

bool WriteWave(const std::string& path, const Samples& mono) {
    std::string pcm = Pcm16(mono);
    audio::WaveFormat format = audio::PcmFormat(1, kRate, 16);
    return WriteFile(path, audio::WriteWaveImage(format, pcm.data(), uint32_t(pcm.size())));
}

// Music: an arpeggiated chord progression over a bass line, stereo, with the intro a
// different texture from the loop so a wrong loop start is heard (and seen in tests).
Samples Music(double seconds, double introSeconds, const std::vector<double>& roots, double tempo) {
    size_t n = size_t(seconds * kRate);
    Samples out(2 * n, 0.0f);
    double beat = 60.0 / tempo;
    const double chord[4] = {1.0, 1.25, 1.5, 2.0};
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        bool intro = t < introSeconds;
        int step = int(t / beat);
        double inBeat = t - step * beat;
        double root = roots[size_t(step / 4) % roots.size()];
        double f = root * chord[step % 4] * (intro ? 2.0 : 1.0);
        double note = std::sin(2 * kPi * f * t) * std::exp(-4.0 * inBeat);
        double bass = intro ? 0.0 : 0.5 * std::sin(2 * kPi * root / 2 * t);
        double pad = 0.2 * std::sin(2 * kPi * root * 1.5 * t + 0.3);
        double l = 0.35 * note + 0.25 * bass + pad * 0.6;
        double r = 0.25 * note + 0.25 * bass + pad;
        double fade = std::min(1.0, t / 0.01);
        out[2 * i] = float(l * fade);
        out[2 * i + 1] = float(r * fade);
    }
    return out;
}

bool WriteOgg(const std::string& path, const Samples& interleaved, int channels, uint32_t rate,
              const std::string& loopComment, int serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, long(rate), kVorbisQuality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (!loopComment.empty()) {
        vorbis_comment_add_tag(&comment, "COMMENT", loopComment.c_str());
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::string bytes;
    auto append = [&bytes](const ogg_page& page) {
        bytes.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        bytes.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }
    size_t frames = interleaved.size() / size_t(channels);
    for (size_t at = 0;; at += kEncodeBlock) {
        size_t count = at < frames ? std::min<size_t>(kEncodeBlock, frames - at) : 0;
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** planes = vorbis_analysis_buffer(&dsp, int(count));
            for (size_t i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    planes[c][i] = interleaved[(at + i) * size_t(channels) + size_t(c)];
                }
            }
            vorbis_analysis_wrote(&dsp, int(count));
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                }
            }
        }
        if (count == 0) {
            break;
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return WriteFile(path, bytes);
}

std::string LoopComment(uint32_t start, uint32_t end) {
    return std::to_string(start) + "," + std::to_string(end);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: qm_soundgen <QM_Pack stage folder> <test fixture folder>\n");
        return 2;
    }
    std::string stage = argv[1];
    std::string fixtures = argv[2];
    std::string system = stage + "/System/";
    std::string chapter = stage + "/Chapter/1/";
    bool ok = os::CreateFolders(stage + "/System") && os::CreateFolders(stage + "/Chapter/1/voice") &&
              os::CreateFolders(stage + "/BGM") && os::CreateFolders(stage + "/Agent/Golem") &&
              os::CreateFolders(stage + "/Agent/Garza") && os::CreateFolders(stage + "/Agent/Serka") &&
              os::CreateFolders(stage + "/Agent/YSA") && os::CreateFolders(fixtures);

    // The system sounds, slots 0 to 12, and the other sounds the engine loads itself.
    ok = ok && WriteWave(system + "CursorMove.wav", Tone(0.06, 1200, 1200, 30, 2, 0.5));
    ok = ok && WriteWave(system + "CursorOK.wav",
                         Concat({Tone(0.07, 880, 880, 10, 3, 0.5), Tone(0.12, 1320, 1320, 15, 3, 0.5)}));
    ok = ok && WriteWave(system + "CursorCancel.wav", Tone(0.15, 900, 400, 12, 3, 0.5));
    ok = ok && WriteWave(system + "CursorNG.wav", Tone(0.2, 160, 150, 6, 8, 0.45));
    ok = ok && WriteWave(system + "MoveTarget.wav", Tone(0.1, 600, 1400, 10, 2, 0.45));
    ok = ok && WriteWave(system + "LevelUp.wav",
                         Concat({Tone(0.1, 523, 523, 5, 3, 0.45), Tone(0.1, 659, 659, 5, 3, 0.45),
                                 Tone(0.1, 784, 784, 5, 3, 0.45), Tone(0.4, 1047, 1047, 4, 3, 0.45)}));
    ok = ok && WriteWave(system + "ItemGet.wav",
                         Concat({Tone(0.08, 988, 988, 8, 2, 0.45), Tone(0.25, 1319, 1319, 6, 2, 0.45)}));
    ok = ok && WriteWave(system + "WeaponChange.wav",
                         Concat({Noise(0.05, 30, 0.6, 7), Tone(0.15, 300, 700, 12, 4, 0.4)}));
    ok = ok && WriteWave(system + "EnergyDrink.wav", Tone(0.5, 300, 900, 3, 3, 0.4));
    ok = ok &&
         WriteWave(system + "pinch.wav", Concat({Tone(0.12, 1000, 1000, 2, 1, 0.4), Tone(0.12, 0, 0, 0, 1, 0),
                                                 Tone(0.12, 1000, 1000, 2, 1, 0.4)}));
    ok = ok &&
         WriteWave(system + "etherlow.wav", Concat({Tone(0.15, 500, 480, 4, 2, 0.4), Tone(0.1, 0, 0, 0, 1, 0),
                                                    Tone(0.15, 500, 480, 4, 2, 0.4)}));
    ok = ok && WriteWave(system + "ContinuePoint.wav", Tone(0.8, 660, 660, 2.5, 5, 0.4));
    ok = ok && WriteWave(system + "ChapterSelect.wav",
                         Concat({Tone(0.12, 392, 392, 5, 4, 0.45), Tone(0.5, 784, 784, 3, 4, 0.45)}));
    ok = ok && WriteWave(system + "TitleCall.wav", Voice(1.2, 210, {750, 1200, 2600}));
    ok =
        ok && WriteWave(system + "Dead.wav", Concat({Noise(0.4, 6, 0.8, 11), Tone(0.3, 120, 60, 6, 6, 0.4)}));
    ok = ok && WriteWave(system + "Ether.wav", Tone(0.3, 1500, 2500, 8, 2, 0.4));
    ok = ok && WriteWave(system + "ShotHit_01.wav", Noise(0.15, 25, 0.8, 21));
    ok = ok && WriteWave(system + "ShotHit_02.wav",
                         Concat({Noise(0.1, 30, 0.8, 22), Tone(0.1, 220, 110, 20, 5, 0.4)}));
    ok = ok && WriteWave(system + "ShotHit_03.wav", Noise(0.3, 10, 0.9, 23));

    // A voice, and a hum whose middle second loops (byte offsets of 16-bit mono data).
    ok = ok && WriteWave(chapter + "voice/Voice01.wav", Voice(1.6, 180, {600, 1000, 2500}));
    // A voice among the effects: the settings screen's voice test finds it by its "V_" name.
    ok = ok && WriteWave(system + "V_Call.wav", Voice(0.9, 240, {800, 1300, 2700}));
    ok = ok && WriteWave(chapter + "Hum.wav", Tone(2.0, 110, 110, 0, 6, 0.35));
    ok = ok && WriteFile(chapter + "Hum.SLI", "LoopStart=44100\r\nLoopLength=88200\r\n");

    // The Golem's footstep (played in 3D, so mono like every sound here) and its call.
    ok = ok && WriteWave(stage + "/Agent/Golem/Step.wav",
                         Concat({Noise(0.08, 8, 0.7, 31), Tone(0.12, 70, 50, 8, 6, 0.4)}));
    ok = ok && WriteWave(stage + "/Agent/Golem/Arrive.wav", Voice(0.8, 90, {400, 700, 1800}));
    ok = ok && WriteWave(stage + "/Agent/Golem/Bite.wav",
                         Concat({Noise(0.06, 20, 0.8, 32), Tone(0.1, 160, 80, 15, 5, 0.4)}));

    // Each heroine's jump, swing, hurt voice and falling cry.
    for (const char* hero : {"Serka", "YSA"}) {
        std::string folder = stage + "/Agent/" + hero + "/";
        double pitch = hero[0] == 'S' ? 240 : 280;
        ok = ok && WriteWave(folder + "Jump.wav", Tone(0.15, 300, 500, 14, 3, 0.35));
        ok = ok && WriteWave(folder + "Swing.wav", Noise(0.18, 18, 0.6, 33));
        // Her cries are played without the music being lowered: loud enough to stand out of it.
        ok = ok && WriteWave(folder + "Hurt.wav", Louder(Voice(0.4, pitch, {700, 1150, 2700}), 3.0f));
        // Her cry as she drops out of the stage: longer and higher than a hurt voice.
        ok = ok && WriteWave(folder + "Fall.wav", Louder(Voice(1.2, pitch * 1.3, {900, 1450, 3000}), 3.0f));
    }
    // The thud of its blow landing.
    ok = ok && WriteWave(stage + "/Agent/Golem/Hit.wav", Noise(0.2, 18, 0.8, 31));
    // Its end: a crumble, then a pure ringing knell (2960 Hz, apart from every other sound).
    ok = ok && WriteWave(stage + "/Agent/Golem/Dead.wav",
                         Concat({Noise(0.12, 14, 0.6, 34), Tone(0.8, 2960, 2960, 2, 1, 0.5)}));

    // The last boss: a heavy tread, a low roar as it wakes and rages, the whistle of its slam
    // coming down, the crack of a blow landing, and its fall.
    std::string garza = stage + "/Agent/Garza/";
    ok =
        ok && WriteWave(garza + "Step.wav", Concat({Noise(0.1, 6, 0.8, 41), Tone(0.16, 55, 40, 6, 6, 0.45)}));
    ok = ok && WriteWave(garza + "Roar.wav", Voice(1.4, 70, {300, 550, 1500}));
    ok = ok &&
         WriteWave(garza + "Slam.wav", Concat({Tone(0.25, 300, 900, 10, 3, 0.35), Noise(0.15, 10, 0.9, 42)}));
    ok = ok && WriteWave(garza + "Hit.wav", Noise(0.25, 14, 0.85, 43));
    ok = ok && WriteWave(garza + "Dead.wav", Concat({Noise(0.5, 5, 0.8, 44), Tone(1.0, 90, 40, 3, 6, 0.45)}));

    // Music: intro then loop, the loop points in samples in the comment.
    ok = ok && WriteOgg(stage + "/BGM/MainTitle.ogg", Music(10.0, 2.0, {220, 175, 196, 147}, 120), 2, kRate,
                        LoopComment(2 * kRate, 10 * kRate - 4410), 0x514d01);
    ok = ok && WriteOgg(stage + "/BGM/Chapter01.ogg", Music(8.0, 1.0, {196, 147, 165, 131}, 132), 2, kRate,
                        LoopComment(kRate, 8 * kRate - 4410), 0x514d04);
    ok = ok && WriteOgg(stage + "/BGM/StageClear.ogg", Music(6.0, 1.0, {262, 196, 220, 175}, 150), 2, kRate,
                        LoopComment(kRate, 6 * kRate - 4410), 0x514d02);

    // The later chapters: each story chapter's opening voice and every chapter's music.
    const double kVoicePitch[] = {200, 170, 220, 190, 230};
    for (int n = 2; n <= 6; ++n) {
        std::string folder = stage + "/Chapter/" + std::to_string(n) + "/voice";
        ok = ok && os::CreateFolders(folder) &&
             WriteWave(folder + "/Voice01.wav", Voice(1.4, kVoicePitch[n - 2], {620, 1050, 2500}));
        const std::vector<double> roots = {196.0 + 12 * n, 147.0 + 9 * n, 165.0 + 10 * n, 131.0 + 8 * n};
        char name[32];
        std::snprintf(name, sizeof name, "/BGM/Chapter%02d.ogg", n);
        ok = ok && WriteOgg(stage + name, Music(6.0, 1.0, roots, 126 + 4 * n), 2, kRate,
                            LoopComment(kRate, 6 * kRate - 4410), 0x514d10 + n);
    }
    ok = ok && WriteOgg(stage + "/BGM/BossRush.ogg", Music(6.0, 1.0, {147, 139, 165, 131}, 160), 2, kRate,
                        LoopComment(kRate, 6 * kRate - 4410), 0x514d20);

    // For the tests: 2 s of a 220 Hz tone as a mono 22050 Hz stream whose loop comment ends
    // before it starts.
    Samples slow = Tone(2.0, 440, 440, 0, 1, 0.5);
    ok = ok && WriteOgg(fixtures + "/Rate22050.ogg", Samples(slow.begin(), slow.begin() + slow.size() / 2), 1,
                        kRate / 2, LoopComment(30000, 10000), 0x514d03);
    if (!ok) {
        fprintf(stderr, "qm_soundgen: writing the sounds failed\n");
        return 1;
    }
    return 0;
}
