// Script functions that play Sound resources through the mixer: once or
// looped, in groups that share one id and one channel, stopped and tested by
// id, and the master volume. An argument that is no Sound plays nothing.
#include "script/lib_audio.h"

#include "audio/mixer.h"
#include "audio/sound.h"
#include "res/restype.h"

// The playing id of the Sound argument, -1 when it is no Sound.
static void FnAudioStart(InterpStackEntry *result, CodeValue *args, int looped)
{
    Res *r = FnArgRes(&args[0]);
    result->value = -1;
    if (r && ResTypeIsA(r->rTypeID, SoundTypeID()))
        result->value = AudioPlay(((Sound *)r)->sndSurface, looped);
}

FN_HANDLER(FnAudioPlay)
{
    FnAudioStart(result, args, 0);
}

FN_HANDLER(FnAudioPlayLooped)
{
    FnAudioStart(result, args, 1);
}

FN_HANDLER(FnAudioStop)
{
    AudioStop(args[0].value);
}

FN_HANDLER(FnAudioIsPlaying)
{
    result->value = AudioIsPlaying(args[0].value);
}

FN_HANDLER(FnAudioGroupBegin)
{
    result->value = AudioGroupBegin();
}

FN_HANDLER(FnAudioGroupEnd)
{
    AudioGroupEnd();
}

FN_HANDLER(FnAudioSetVolume)
{
    int volume = args[0].value;
    AudioSetVolume(volume < 0 ? 0 : volume > 65535 ? 65535 : volume);
}
