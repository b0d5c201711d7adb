/*
 * Undo history as a command vector that m_index splits into done and undone edits; commitTo hands
 * the working copy out and resets everything.
 */
#include "design/DefinitionEdit.h"

namespace orvalis
{

void DefinitionEdit::push(const QString &text, std::function<void()> undo, std::function<void()> redo)
{
    // Cutting at m_index discards the undone edits, so redo can no longer replay them.
    m_commands.resize(m_index);
    m_commands.push_back({text, std::move(undo), std::move(redo)});
    m_index = m_commands.size();
}

void DefinitionEdit::undo()
{
    if (!canUndo())
        return;
    --m_index;
    m_commands[m_index].undo();
}

void DefinitionEdit::redo()
{
    if (!canRedo())
        return;
    m_commands[m_index].redo();
    ++m_index;
}

void DefinitionEdit::commitTo(ClsDatAnz &target)
{
    target = std::move(m_work);
    m_work = ClsDatAnz();
    m_commands.clear();
    m_index = 0;
}

} // namespace orvalis
