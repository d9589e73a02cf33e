#pragma once
// What the fuzz targets share: a target is a function that takes one input, its seed inputs
// and the words the mutator splices in. Built plain, a target program drives itself with
// seeded random mutations of its seeds (--runs N, --seed S; --seeds DIR writes the seeds
// as a corpus for libFuzzer); built with -DKORVAN_LIBFUZZER=ON it is a libFuzzer target.
// A fault is a crash, a sanitizer report or a broken expectation (fault()).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace korvan::fuzz {

struct Target
{
    std::function<void(const QByteArray &)> one;
    QList<QByteArray> seeds;
    QList<QByteArray> words;
    std::function<QString()> summary; // what the inputs reached, after a run
};

// Reports a broken expectation for the input and ends the program.
[[noreturn]] void fault(const char *what, const QByteArray &input);

// The application object the targets need (pictures and fonts: a GUI one, offscreen).
void makeApplication();

int drive(int argc, char **argv, const std::function<Target()> &make);
int oneForLibFuzzer(const uint8_t *data, size_t size, const std::function<Target()> &make);

} // namespace korvan::fuzz

#ifdef KORVAN_LIBFUZZER
#define KORVAN_FUZZ_MAIN(make)                                                                     \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)                        \
    {                                                                                              \
        return korvan::fuzz::oneForLibFuzzer(data, size, make);                                    \
    }
#else
#define KORVAN_FUZZ_MAIN(make)                                                                     \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        return korvan::fuzz::drive(argc, argv, make);                                              \
    }
#endif
