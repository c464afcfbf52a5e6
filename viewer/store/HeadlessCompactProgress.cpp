/*
 * Keeps a bounded position that steps move forward and wrap at the top, and passes steps and
 * message pumps to optional handlers.
 */
#include "viewer/store/HeadlessCompactProgress.h"

#include <algorithm>

void HeadlessCompactProgress::setRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    setPosition(m_position);
}

// A progress bar stays inside its range; stepping past the top wraps to the bottom.
int HeadlessCompactProgress::stepIt()
{
    int next = m_position + m_step;
    // With the range 0 to 100 and step 10, a step from 100 reaches 110 and wraps to 10.
    if (next > m_upper)
        next = m_lower + (next - m_upper);
    setPosition(next);
    ++m_steps;
    if (m_stepHandler)
        m_stepHandler(m_steps);
    return m_position;
}

void HeadlessCompactProgress::setPosition(int position)
{
    // The inner max keeps clamp's bounds in order when the upper limit lies below the lower one.
    m_position = std::clamp(position, m_lower, std::max(m_lower, m_upper));
    m_highest = std::max(m_highest, m_position);
}

void HeadlessCompactProgress::pumpMessages()
{
    if (m_pumpHandler)
        m_pumpHandler();
}

void HeadlessCompactProgress::requestCancel()
{
    if (!m_cancelDisabled)
        m_cancelRequested = true;
}
