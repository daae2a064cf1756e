// Sound resources from RIFF WAV files: PCM, 8 or 16 bits, mono or stereo.
// The reader walks the chunks after the format chunk up to "data"; every
// size is checked against the bytes the file still holds before it is
// trusted, so a broken file is refused with a message and never read past
// its end or allocated for. 8-bit samples are stored signed, as the mixer
// mixes them.
#include "audio/sound.h"

#include <cstdio>
#include <cstring>

#include "audio/mixer.h"
#include "core/log.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "res/rescontent.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"

[[noreturn]] static void SoundFatal(const char *fmt, const char *a, const char *b = "")
{
    ResContentFatal(SYSTEM_EXIT_FATAL, fmt, a, b);
}

// ---- properties ----

static int SoundGetProp(Res *r, const char *name, void *out, int arg)
{
    // Each getter casts the Res back to its Sound, which works because sndRes is the first member
    // of Sound. With no surface it returns 0 and leaves *out untouched.
    const AudioSurface *s = ((Sound *)r)->sndSurface;
    if (!s)
        return 0;
    int *value = (int *)out;
    // Any name other than the first four reads the playing count. asPlaying is loaded atomically
    // because it can change while the mixer runs.
    if (!strcmp(name, "Frequency"))
        *value = s->asFrequency;
    else if (!strcmp(name, "DataSize"))
        *value = (int)s->asDataSize;
    else if (!strcmp(name, "SampleSize"))
        *value = s->asSampleSize;
    else if (!strcmp(name, "Stereo"))
        *value = s->asStereo;
    else
        *value = s->asPlaying.load();
    return 1;
}

// All five properties share one getter, which picks the field by name, so adding a property means
// extending both this table and the chain in SoundGetProp.
#define SOUND_PROP(name) \
    {.pdName = name, .pdGetProc = SoundGetProp, .pdType = RESPROP_TYPE_INT, .pdFlags = RESPROP_FLAG_DERIVED}

// The empty entry at the end marks the end of the table.
static ResPropDesc soundProps[] = {
    SOUND_PROP("Frequency"), SOUND_PROP("DataSize"), SOUND_PROP("SampleSize"),
    SOUND_PROP("Stereo"),    SOUND_PROP("Playing"),  {},
};

// Releases only the surface that SoundAllocProc created.
static void SoundFreeProc(Res *r)
{
    AudioFree(((Sound *)r)->sndSurface);
}

// Finds or creates the "Sound" type with "wav" as its file extension and returns its id; the
// extension list must end with nullptr.
int SoundTypeID()
{
    static const char *const extensions[] = {"wav", nullptr};
    return ResTypeFindOrCreate("Sound", 0, soundProps, SoundAllocProc, SoundFreeProc, SoundInitProc, nullptr,
                               nullptr, -1, extensions);
}

// ---- reading WAV files ----

struct SoundWavFormat {
    unsigned tag, channels, bits;
    uint32_t rate;
};

static uint32_t SoundLE32(const uint8_t *p)
{
    // Builds the value from bytes, low byte first, whatever the host's byte order: bytes 44 AC 00
    // 00 give 0xAC44 = 44100.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static unsigned SoundLE16(const uint8_t *p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}

static int64_t SoundBytesLeft(XFile *file)
{
    // A 64-bit result, so an unsigned 32-bit chunk size can be compared with it without wrapping.
    return (int64_t)file->xfSize - XFileTell(file);
}

// From the start: the RIFF header, the first chunk's header and 18 bytes of
// format data (a 16-byte PCM format chunk reads 2 bytes beyond it, unused);
// then the position moves to the end of the first chunk. False when that
// chunk does not fit in the file.
static bool SoundWavReadFormat(XFile *file, SoundWavFormat *format)
{
    // Zeroed so that a file shorter than 38 bytes leaves zeros, not garbage, in the format fields;
    // a zero tag is then refused by the PCM check in SoundWavQuery.
    uint8_t head[12 + 8 + 18] = {};
    XFileSeek(file, 0, SEEK_SET);
    XFileRead(file, head, (int)sizeof(head), nullptr);
    // The format data follows the 12-byte RIFF header and the 8-byte chunk header, so it starts at
    // offset 20: tag at 20, channels at 22, rate at 24 and bits per sample at 34.
    format->tag = SoundLE16(head + 20);
    format->channels = SoundLE16(head + 22);
    format->rate = SoundLE32(head + 24);
    format->bits = SoundLE16(head + 34);
    // The next chunk starts after the 20 header bytes plus the declared chunk size: a 16-byte PCM
    // format chunk gives 36. The sum is 64-bit so a size near 4 GiB cannot wrap.
    int64_t end = 20 + (int64_t)SoundLE32(head + 16);
    if (end > file->xfSize)
        return false;
    // The cast to int holds because end was just found to be no larger than the file size.
    XFileSeek(file, (int)end, SEEK_SET);
    return true;
}

// The next chunk header: its identifier as text and its size. False at the
// end of the file.
static bool SoundWavChunk(XFile *file, char id[5], uint32_t *size)
{
    uint8_t header[8];
    // Fewer than 8 bytes, including a partial header at the tail, counts as the end of the file.
    if (XFileRead(file, header, 8, nullptr) != 8)
        return false;
    memcpy(id, header, 4);
    // Terminated so the id can be printed with %s in the messages.
    id[4] = 0;
    *size = SoundLE32(header + 4);
    return true;
}

// On success the outputs are set and the position is at the first byte of the data chunk. Most
// faults log and return 0; an unknown chunk ends the program.
int SoundWavQuery(XFile *file, uint32_t *dataSize, int *frequency, int *stereo, int *sampleSize)
{
    SoundWavFormat format;
    if (!SoundWavReadFormat(file, &format)) {
        LogPrintf(LOG_ERROR, "SoundWavQuery: Wave file %s - format block does not fit in the file!\n",
                  file->xfPath);
        return 0;
    }
    char id[5];
    uint32_t size;
    for (;;) {
        if (!SoundWavChunk(file, id, &size)) {
            LogPrintf(LOG_ERROR, "SoundWavQuery: Wave file %s - reached the end without a data block!\n",
                      file->xfPath);
            return 0;
        }
        // Only "fact" and "cue " chunks are skipped. Any other chunk except "data" ends the
        // program through SoundFatal.
        bool skipped = !memcmp(id, "fact", 4) || !memcmp(id, "cue ", 4);
        if (!skipped && memcmp(id, "data", 4))
            SoundFatal("SoundWavQuery: Wave file %s - Unknown block %s!\n", file->xfPath, id);
        // Checked before the chunk is skipped or accepted, so a seek never passes the end of the
        // file and the data size can never exceed the bytes the file holds, which bounds the
        // surface allocation. For example, a 100000-byte data chunk with 5000 bytes left is
        // refused.
        if ((int64_t)size > SoundBytesLeft(file)) {
            LogPrintf(LOG_ERROR, "SoundWavQuery: Wave file %s - block %s of %u bytes does not fit in the %d bytes left!\n",
                      file->xfPath, id, size, (int)SoundBytesLeft(file));
            return 0;
        }
        if (!skipped)
            break;
        XFileSeek(file, (int)size, SEEK_CUR);
        LogPrintf(LOG_WARNING, "SoundWavQuery: Wave file %s - Ignoring block %s!\n", file->xfPath, id);
    }
    // The format fields are checked only after the chunk walk, so a broken chunk is reported
    // before a bad format.
    if (format.tag != 1) {
        LogPrintf(LOG_ERROR, "SoundWavQuery: Wave file %s - unsupported format (ie not WAV_FORMAT_PCM)\n",
                  file->xfPath);
        return 0;
    }
    if (format.channels >= 3) {
        LogPrintf(LOG_ERROR, "SoundWavQuery: Wave file %s - contains %d channels, format unsupported!\n",
                  file->xfPath, (int)format.channels);
        return 0;
    }
    if (format.bits != 8 && format.bits != 16) {
        LogPrintf(LOG_ERROR, "SoundWavQuery: Wave file %s - contains %d bits per sample, format unsupported!\n",
                  file->xfPath, (int)format.bits);
        return 0;
    }
    // Rates inside a band snap to the standard rate: 11127 becomes 11025 and 22000 becomes 22050;
    // others pass unchanged. The sample size is in bytes (16 bits give 2), and stereo is channels
    // minus one (2 channels give 1).
    uint32_t rate = format.rate;
    if (rate > 10999 && rate < 12000)
        rate = 11025;
    else if (rate > 21999 && rate < 23000)
        rate = 22050;
    else if (rate > 43999 && rate < 45000)
        rate = 44100;
    *dataSize = size;
    *frequency = (int)rate;
    *sampleSize = (int)format.bits / 8;
    *stereo = (int)format.channels - 1;
    return 1;
}

// Starts again from the beginning of the file, so the position SoundWavQuery left does not matter.
// This function repeats none of the size checks. It relies on SoundWavQuery having accepted the
// same file and on the surface already being sized to the data chunk.
void SoundWavRead(XFile *file, const char *name, Sound *sound)
{
    SoundWavFormat format;
    SoundWavReadFormat(file, &format);
    char id[5];
    uint32_t size;
    for (;;) {
        if (!SoundWavChunk(file, id, &size))
            SoundFatal("SoundWavRead: Reached EOF in %s without finding data block!\n", file->xfPath);
        if (!memcmp(id, "data", 4))
            break;
        XFileSeek(file, (int)size, SEEK_CUR);
    }
    AudioSurface *s = sound->sndSurface;
    // The data size must equal the size of the surface's buffer, or the read below could overrun
    // it.
    if (size != s->asDataSize)
        SoundFatal("SoundWavRead: %s sanity check failed - data size != memory allocation size!\n", file->xfPath);
    if ((uint32_t)XFileRead(file, s->asData, (int)size, nullptr) < size)
        SoundFatal("SoundWavRead: %s sanity check failed - unable to read entire data block!\n", file->xfPath);
    // WAV stores 8-bit samples unsigned around 128. Adding 128 modulo 256 makes them signed: 0x80
    // (silence) becomes 0, 0xFF becomes 0x7F (127) and 0x00 becomes 0x80 (-128).
    if (format.bits == 8)
        for (uint32_t i = 0; i < size; i++)
            s->asData[i] = (uint8_t)(s->asData[i] + 128);
}

// ---- the type procedures ----

Res *SoundAllocProc(const char *name, ResID id, int flags)
{
    if (!name || !name[0]) {
        LogPrintf(LOG_ERROR, "SoundAllocProc: Sounds must have a name!\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    // Paired with the ResContentLeave before the return. The fatal paths between them exit without
    // reaching it.
    ResContentEnter(name, nullptr);
    XFile *file = nullptr;
    int status = XFileOpen(&file, name, XFILE_FLAG_READ | XFILE_FLAG_NATIVE_ORDER);
    if (status != XFILE_STATUS_OK)
        SoundFatal("SoundAllocProc: %s - XFile error %s\n", name, XFileStatusText(status));
    uint32_t dataSize = 0;
    int frequency = 0, stereo = 0, sampleSize = 0;
    // The extension is checked case-insensitively first, so a name without ".wav" fails before any
    // bytes are read.
    if (!StrEndsWithI(name, ".wav") || !SoundWavQuery(file, &dataSize, &frequency, &stereo, &sampleSize))
        SoundFatal("SoundAllocProc: %s - unsupported sound format\n", name);
    // The address of sndRes equals the address of the record, because sndRes is the first member,
    // and the other procedures cast back on that basis.
    Sound *sound = (Sound *)ResRecordAlloc((int)sizeof(Sound));
    sound->sndSurface = AudioSurfaceCreate(dataSize, frequency, sampleSize, stereo);
    SoundWavRead(file, name, sound);
    XFileClose(&file);
    ResContentLeave();
    return &sound->sndRes;
}

void SoundInitProc(Res *r, int flags)
{
    Sound *sound = (Sound *)r;
    // The surface is checked for null here just as SoundGetProp checks it.
    if (sound->sndSurface)
        sound->sndSurface->asName = r->rName;
    ResBaseInit(r, flags);
    ResPropLoadCompanion(r, flags);
}
