#pragma once

#include "definition/ClsDatAnz.h"

#include <QString>

#include <functional>
#include <vector>

namespace orvalis
{

// One report definition being edited by a design window: a working copy of
// the report window's definition, an undo stack of the window's edits, a
// "modified" flag, and commitTo, the one way the edited definition goes back
// to the report window. Cancel is simply not committing.
//
// Call sequence: the report window makes the edit from its definition,
// hands it to the design window, and on OK calls commitTo on its own
// definition and rebuilds from it.
class DefinitionEdit
{
public:
    explicit DefinitionEdit(const ClsDatAnz &original) : m_work(original.Clone()) {}

    ClsDatAnz &working() { return m_work; }
    const ClsDatAnz &working() const { return m_work; }

    // An edit that has been done: `undo` takes it back, `redo` does it again.
    // Pushing drops the edits that were undone.
    void push(const QString &text, std::function<void()> undo, std::function<void()> redo);
    // Runs `edit` on `state` and pushes it as a snapshot command: undo and
    // redo put the copy before or after the edit back. For the small tables
    // of the design windows a copy is cheaper than a command per kind of edit.
    template <typename State, typename Edit> void change(State &state, const QString &text, Edit edit)
    {
        State before = state;
        edit(state);
        State after = state;
        push(
            text, [&state, before] { state = before; }, [&state, after] { state = after; });
    }

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_commands.size(); }
    QString undoText() const { return canUndo() ? m_commands[m_index - 1].text : QString(); }
    void undo();
    void redo();

    // True once an edit stands that was not undone, or the working copy was
    // marked changed.
    bool isModified() const { return m_index > 0 || m_workChanged; }
    // The working copy itself was written (the dialog's OK).
    void markWorkingChanged() { m_workChanged = true; }

    // The target takes the working copy's content (the target object stays,
    // so whatever points at it sees the edited definition). One use.
    void commitTo(ClsDatAnz &target);

private:
    struct Command {
        QString text;
        std::function<void()> undo;
        std::function<void()> redo;
    };
    ClsDatAnz m_work;
    std::vector<Command> m_commands;
    size_t m_index = 0; // commands before this one are done
    bool m_workChanged = false;
};

} // namespace orvalis
