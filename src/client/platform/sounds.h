#pragma once
// The system sounds played before a message opens.

namespace korvan::client::platform {

enum class Sound { Exclamation, Hand, Asterisk, Question };

class Sounds
{
public:
    virtual ~Sounds() = default;
    virtual void play(Sound sound) = 0;
};

} // namespace korvan::client::platform
