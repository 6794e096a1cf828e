// The music keep-alive and switch shared by the title screen and the game.
#include "game/music.h"
#include "platform/sound/arrivals.h"

namespace {
void openStream(Music& music) {
    // Noted before the open, so a file that arrives while the open runs still changes the count
    // and leads to another try.
    music.arrivals = soundFileArrivals();
    music.stream = openSoundStream(music.fileName.c_str());
    music.startPosition = FSOUND_Stream_GetPosition(music.stream.get());
}
}  // namespace

void openMusic(Music& music, const char* fileName) {
    music.fileName = fileName;
    openStream(music);
    music.state = MusicSwitch::On;
}

void keepMusicGoing(Music& music) {
    // An empty stream is retried only when the count has moved, so a file that is not there does
    // not cost an open on every pass.
    if (!music.stream && music.arrivals != soundFileArrivals()) openStream(music);
    SoundStream* stream = music.stream.get();
    if (music.state == MusicSwitch::On) {
        const unsigned position = FSOUND_Stream_GetPosition(stream);
        const unsigned length = FSOUND_Stream_GetLength(stream);
        // Still at its start means not started yet, or just restarted: (re)start it.
        if (position >= length || FSOUND_Stream_GetPosition(stream) == music.startPosition) {
            FSOUND_Stream_Play(MUSIC_CHANNEL, stream);
            FSOUND_SetVolume(MUSIC_CHANNEL, MUSIC_VOLUME);
        }
    }
    // The stop waits for this pass, so a second toggle before it turns StopPending back to On and
    // the music never breaks off.
    if (music.state == MusicSwitch::StopPending) {
        FSOUND_Stream_SetPosition(stream, 0);
        FSOUND_Stream_Stop(stream);
        music.state = MusicSwitch::Off;
    }
}

void toggleMusic(Music& music) {
    music.state = music.state == MusicSwitch::On ? MusicSwitch::StopPending : MusicSwitch::On;
}

bool musicQuiet(const Music& music) {
    // The same test as in keepMusicGoing: its next pass has a file to open, so the caller must not
    // rest yet.
    if (!music.stream && music.arrivals != soundFileArrivals()) return false;  // to be opened
    if (music.state == MusicSwitch::Off) return true;
    // StopPending gives false because a pass must still carry out the stop. On without a stream
    // counts as quiet, as there is nothing to restart.
    return music.state == MusicSwitch::On && (!music.stream || soundStreamPlaying(music.stream.get()));
}

// The switch is left as it is, so a keepMusicGoing pass after this could start the music again
// while it is On.
void stopMusic(Music& music) { FSOUND_Stream_Stop(music.stream.get()); }

void closeMusic(Music& music) { music.stream.reset(); }
