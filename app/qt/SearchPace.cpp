// The pace the user sets for the live search: speed, hold and step.
#include "app/qt/SearchPace.h"

#include <algorithm>
#include <cstddef>

namespace {

std::size_t indexOf(SearchPace::Speed speed)
{
    const auto found = std::find(SearchPace::kSpeeds.begin(), SearchPace::kSpeeds.end(), speed);
    // A speed not in the list counts as index 1, Normal, the same fallback movesPerFrame takes.
    return found == SearchPace::kSpeeds.end() ? 1 : static_cast<std::size_t>(found - SearchPace::kSpeeds.begin());
}

} // namespace

SearchPace::Speed SearchPace::faster()
{
    m_speed = kSpeeds[std::min(indexOf(m_speed) + 1, kSpeeds.size() - 1)];
    return m_speed;
}

SearchPace::Speed SearchPace::slower()
{
    const std::size_t at = indexOf(m_speed);
    // The index is unsigned: at 0, subtracting 1 would wrap to a huge value, so Slow stays Slow.
    m_speed = kSpeeds[at == 0 ? 0 : at - 1];
    return m_speed;
}

void SearchPace::setHeld(bool held)
{
    m_held = held;
    // Left over, these steps would let moves through mayMove at the next hold.
    if (!held)
        m_steps = 0;
}

void SearchPace::step()
{
    if (m_held)
        ++m_steps;
}
