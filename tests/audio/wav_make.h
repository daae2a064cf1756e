// WAV files for the sound tests, made here byte by byte: a RIFF header, a
// format chunk, any chunks given, and the data chunk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WavForm {
    int rate = 22050;
    int bits = 16;
    int channels = 1;
    int tag = 1;
    int fmtSize = 16;
    std::string before;        // whole chunks between the format and the data
    bool data = true;          // false: the file ends after `before`
    int64_t dataSizeAdd = 0;   // added to the data chunk's stated size
};

inline void WavPut(std::string &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out += (char)(v >> (8 * i) & 0xFF);
}

inline std::string WavChunk(const char *id, const std::string &body)
{
    std::string out(id, 4);
    WavPut(out, (uint32_t)body.size(), 4);
    return out + body;
}

inline std::string WavFile(const WavForm &form, const std::string &samples)
{
    std::string fmt;
    WavPut(fmt, (uint32_t)form.tag, 2);
    WavPut(fmt, (uint32_t)form.channels, 2);
    WavPut(fmt, (uint32_t)form.rate, 4);
    int align = form.channels * form.bits / 8;
    WavPut(fmt, (uint32_t)(form.rate * align), 4);
    WavPut(fmt, (uint32_t)align, 2);
    WavPut(fmt, (uint32_t)form.bits, 2);
    fmt.resize((size_t)form.fmtSize, '\0');
    std::string body = "WAVE" + WavChunk("fmt ", fmt) + form.before;
    if (form.data) {
        body += "data";
        WavPut(body, (uint32_t)((int64_t)samples.size() + form.dataSizeAdd), 4);
        body += samples;
    }
    std::string out = "RIFF";
    WavPut(out, (uint32_t)body.size(), 4);
    return out + body;
}

// Little-endian 16-bit samples.
inline std::string WavS16(const std::vector<int> &values)
{
    std::string out;
    for (int v : values)
        WavPut(out, (uint32_t)(uint16_t)(int16_t)v, 2);
    return out;
}

inline std::string WavU8(const std::vector<int> &values)
{
    std::string out;
    for (int v : values)
        out += (char)(uint8_t)v;
    return out;
}
