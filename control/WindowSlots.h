// What the controller asks of the main window and its panels; empty without a window.
#pragma once

#include <functional>

#include "model/QuorinMetDataItem.h"

enum class ComboBox { LowLevel, HighLevel, Group };

// Each slot is filled by the window; an empty slot does nothing.
struct WindowSlots {
    // refreshChain on the first panel: every panel redraws what changed and sets its colours.
    std::function<void()> RefreshPanels;
    // Chains the ten panels (panel k follows panel k-1) with no variable bound.
    std::function<void()> ChainPanels;
    // Binds a variable (or none) to PanelTable entry index without changing the chain.
    std::function<void(int index, CQuorinMetDataItem* variable)> BindPanel;
    // Shows or hides PanelTable entry index.
    std::function<void(int index, bool visible)> ShowPanel;
    // Writes the grid's header row from the column names.
    std::function<void()> WriteGridHeader;
    // Redraws grid cells from the variables; -1 for variable or column means all of them.
    std::function<void(int variable, int column)> RedrawGrid;
    // Copies the settings values to the Config page (does nothing during the edit hold-off).
    std::function<void()> ShowSettings;
    // Copies the Config page, check boxes, page index and window position to the settings.
    std::function<void()> TakeSettings;
    // Selects an item of one of the three combo boxes.
    std::function<void(ComboBox combo, int index)> SelectComboItem;
    // Moves the window's top-left corner.
    std::function<void(int top, int left)> MoveWindow;
};

// Calls the slot when the window has filled it.
template <typename Slot, typename... Args>
void callSlot(const Slot& slot, Args&&... args) {
    if (slot)
        slot(std::forward<Args>(args)...);
}
