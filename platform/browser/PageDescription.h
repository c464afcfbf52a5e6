#pragma once

// The small text format that describes a page for the scripted browser host
// (ScriptedHost.h): the top document, its frames and frames within frames, and the
// objects of each document's images collection.
//
// One statement a line; blank lines and lines whose first non-blank character is '#'
// are ignored. Words are separated by blanks; a value is a bare word or a quoted text
// ("a b", with \" \\ and \uXXXX escapes, so that any UTF-16 unit can be written, lone
// surrogates included). Example:
//
//     ready 4
//     document url=http://example.test/
//     img src=http://example.test/a.png width=120 height=80
//     img src=? width=? height=?          # neither address nor size can be read
//     element div                         # an element that is no picture
//     frame url=http://example.test/left.html {
//         img src=http://example.test/l.png width=10 height=10
//         frame url=http://example.test/inner.html
//     }
//     frame cross-origin url=http://other.test/ad.html
//
// Statements:
//   ready N           the browser's ready state once the top document completes (0-4,
//                     default 4); frames complete at 3 unless they say otherwise
//   site [window=none] [input-site=none] [services=none]
//                     the band site: without a window, without IInputObjectSite, or
//                     without the browser service (default: all present)
//   document none     the browser shows no document (nothing may follow)
//   document url=ADDRESS [images=refused] [frames=refused]
//                     the top document; exactly one, before any content
//   frame [url=ADDRESS] [ready=N] [cross-origin] [images=refused] [frames=refused] [{]
//                     a direct frame of the enclosing document; "{" opens its content,
//                     closed by a line "}". The address defaults to "about:blank".
//   img src=ADDRESS|? [width=N|?] [height=N|?]
//                     a picture element with its full address and laid-out size
//                     (default 0); "?" makes that property unreadable
//   element TAG       an element of another kind in the images collection
//   opaque            an object in the collection that is no element at all
//   hole              a position of the collection that gives no object
//   error             a position of the collection whose fetch fails
// Errors name the line and what is wrong with it.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::browser {

struct ElementDescription {
    enum class Kind { Picture, OtherElement, NonElement, Missing, Failing };
    Kind kind = Kind::Picture;
    std::u16string tagName; // upper case; "IMG" for pictures
    std::optional<std::u16string> address; // pictures: nullopt when unreadable
    std::optional<LONG> width; // nullopt when unreadable
    std::optional<LONG> height;
};

struct DocumentDescription {
    std::u16string address;
    std::optional<LONG> readyState; // frames: the state while this document completes
    bool crossOrigin = false;
    bool imagesRefused = false;
    bool framesRefused = false;
    std::vector<ElementDescription> images;
    std::vector<DocumentDescription> frames;
};

struct SiteDescription {
    bool hasWindow = true;
    bool hasInputObjectSite = true;
    bool hasBrowserService = true;
};

struct PageDescription {
    LONG readyState = 4;
    SiteDescription site;
    std::optional<DocumentDescription> top; // nullopt: no document
};

Result<PageDescription> parsePageDescription(std::string_view text);

} // namespace lumora::browser
