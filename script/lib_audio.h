// Script functions that play Sound resources through the mixer.
#pragma once
#include "script/registry.h"

FN_HANDLER(FnAudioPlay);
FN_HANDLER(FnAudioPlayLooped);
FN_HANDLER(FnAudioStop);
FN_HANDLER(FnAudioIsPlaying);
FN_HANDLER(FnAudioGroupBegin);
FN_HANDLER(FnAudioGroupEnd);
FN_HANDLER(FnAudioSetVolume);
