#pragma once

class QLineEdit;

namespace korvan::client {

// Makes edit a password box that shows one "*" per character, whatever the style's own mark.
void setStarEcho(QLineEdit *edit);

} // namespace korvan::client
