// The tone player (placeholder until the background player lands).
#include "platform/sound.h"

void SoundStart(const char*) {}
void ToneQueue(int, int) {}
void ToneStop() {}
void SoundFinish(bool) {}
