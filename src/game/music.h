// The music rule the title screen and the game share: a stream on channel 5 that restarts
// whenever it has played to its end, and a switch that stops it and starts it again.
#pragma once
#include <string>

#include "platform/sound/sound.h"

enum class MusicSwitch { On, StopPending, Off };

struct Music {
    OwnedStream stream;
    unsigned startPosition = 0;
    MusicSwitch state = MusicSwitch::On;
    std::string fileName;   // opened again while the stream is empty and a sound file has arrived
    unsigned arrivals = 0;  // soundFileArrivals() when it was last opened
};

inline constexpr int MUSIC_CHANNEL = 5;
inline constexpr int MUSIC_VOLUME = 80;

// Opens the file and notes its start position; the switch starts On.
void openMusic(Music& music, const char* fileName);
// Once per pass: (re)starts the music while On, and stops it when a stop is pending. An empty
// stream is opened again once a sound file has arrived (platform/arrivals.h): the page's music
// comes after the title.
void keepMusicGoing(Music& music);
// On becomes StopPending; StopPending or Off becomes On.
void toggleMusic(Music& music);
// The rule has nothing to do until the stream plays to its end or the switch is used: the music
// plays, or is off, or has no file and none has arrived since it was opened.
bool musicQuiet(const Music& music);
void stopMusic(Music& music);
void closeMusic(Music& music);  // lets the stream go
