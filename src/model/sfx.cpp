/*
 * Reads and writes the sound-effects set. The parser reads the sound map, then each count followed
 * by exactly that many info records or 32-bit samples, and keeps any remaining bytes. The writer
 * emits the same fields in the same order, and equality compares every field, counts included.
 */
#include "model/sfx.h"

bool SfxSoundSet::operator==(const SfxSoundSet& o) const {
    return SoundMap == o.SoundMap && NumSoundInfos == o.NumSoundInfos &&
           SoundInfos == o.SoundInfos && NumSamples == o.NumSamples && Samples == o.Samples &&
           TrailingBytes == o.TrailingBytes;
}

namespace {

SfxSoundSet ParseSFXFrom(ByteReader& r) {
    SfxSoundSet s;
    r.ReadInto(s.SoundMap.data(), sizeof s.SoundMap, "SoundMap");
    // The map bytes were copied raw, so the words are converted in place to host order.
    WordsFromLE(s.SoundMap.data(), s.SoundMap.size());
    s.NumSoundInfos = r.ReadCount("NumSoundInfos");
    s.SoundInfos = r.ReadRecords<SfxSoundInfo>(s.NumSoundInfos, "SoundInfos");
    s.NumSamples = r.ReadCount("NumSamples");
    s.Samples = r.ReadWords<int32_t>(s.NumSamples, "Samples");
    s.TrailingBytes = r.ReadRest();
    return s;
}

}  // namespace

bool ParseSFX(ByteSpan data, SfxSoundSet& out, FileError& err) {
    ByteReader r(data);
    return RunParser(r, err, [&] { out = ParseSFXFrom(r); });
}

bool ReadSFX(const std::string& path, SfxSoundSet& out, FileError& err) {
    return ParseFile(path, err, [&](ByteReader& r) { out = ParseSFXFrom(r); });
}

void FillSampleToInfo(const SfxSoundSet& set, SampleToInfoTable& table) {
    for (size_t i = 0; i < set.SoundInfos.size(); ++i) {
        const SfxSoundInfo& info = set.SoundInfos[i];
        // For example, Flags 0x0C gives (0x0C & 0x7C) / 4 = 3, so samples FirstSample to
        // FirstSample + 2 are covered.
        for (int k = 0; k < info.SampleCount(); ++k) {
            const int sample = info.FirstSample() + k;
            // Samples outside the table have no entry to record.
            if (sample >= 0 && sample < static_cast<int>(table.size())) {
                table[static_cast<size_t>(sample)] = static_cast<int32_t>(i);
            }
        }
    }
}

bool WriteSFX(ByteSink& sink, const SfxSoundSet& s) {
    uint8_t map[sizeof s.SoundMap];
    // A local buffer takes the little-endian copy, so the set itself stays unchanged.
    CopyWordsToLE(s.SoundMap.data(), map, s.SoundMap.size());
    // The && chain stops at the first failed write and leaves a partial image in the sink.
    return sink.Write(map, sizeof map) && WriteI32(sink, s.NumSoundInfos) &&
           WriteRecords(sink, s.SoundInfos) && WriteI32(sink, s.NumSamples) &&
           WriteWords(sink, s.Samples) && WriteBytes(sink, s.TrailingBytes);
}

bool WriteSFX(const std::string& path, const SfxSoundSet& set, FileError& err) {
    return WriteFileAtomically(
        path, [&](ByteSink& sink) { return WriteSFX(sink, set); }, err);
}
