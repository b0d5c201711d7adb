/*
 * Draws the text-hash seed once per process from the system generator.
 */
#include "report/TextHash.h"

#include <QRandomGenerator>

namespace orvalis
{

uint64_t textHashSeed()
{
    static const uint64_t seed = QRandomGenerator::system()->generate64();
    return seed;
}

} // namespace orvalis
