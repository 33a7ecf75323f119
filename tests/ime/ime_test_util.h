// The text and editing events in the queue, as short texts.
#pragma once

#include <string>
#include <vector>

#include "HUX_internal.h"

namespace hux_test {

using Texts = std::vector<std::string>;

// "input TEXT" for a text-input event, "edit TEXT START LENGTH" for an
// editing event; other events are dropped.
inline Texts TakeTexts()
{
    Texts out;
    HUX_Event e;
    while (HUX_PeepEvents(&e, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT) == 1) {
        if (e.type == HUX_TEXTINPUT) {
            out.push_back(std::string("input ") + e.textinput.text);
        } else if (e.type == HUX_TEXTEDITING) {
            out.push_back(std::string("edit ") + e.textediting.text + " " + std::to_string(e.textediting.start) + " " +
                          std::to_string(e.textediting.length));
        }
    }
    return out;
}

}  // namespace hux_test
