/*
 * Joins the program to the browser page: the Page functions pass numbers, strings and addresses in
 * the program's memory to small JavaScript bodies, which work on the DOM or on page.js's kxPage
 * object. Pictures, sound and downloads go out and are copied from the program's memory first, so
 * its buffers can be reused after the call. News comes back by polling: key events and drops are
 * taken one at a time from queues on the page. The program gives way to the browser in JsWait and
 * JsDecodeSound, the two asynchronous bodies.
 */
#include "platform/web/web_page.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace kx::web {

namespace {

// clang-format off
EM_JS(void, JsShowPicture, (const uint8_t* rgba), {
    var canvas = document.getElementById("screen");
    if (!canvas) return;
    if (!canvas.kxContext) canvas.kxContext = canvas.getContext("2d");
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4).slice();
    canvas.kxContext.putImageData(new ImageData(pixels, 320, 200), 0, 0);
});

EM_JS(void, JsShowOver, (const uint8_t* rgba, int width, int height), {
    var canvas = document.getElementById("over");
    if (!canvas) return;
    var context = canvas.getContext("2d");
    if (width === 0 || height === 0) {
        // Out of the way, so that the browser has only the picture to show.
        context.clearRect(0, 0, canvas.width, canvas.height);
        canvas.style.visibility = "hidden";
        return;
    }
    canvas.style.visibility = "visible";
    if (canvas.width !== width || canvas.height !== height) {
        // Setting a canvas's size clears it even when the value is the same, so it is done only on
        // a change.
        canvas.width = width;
        canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4).slice();
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
});

// An image with no width or no height reaches the page as null pixels, which stands for clearing
// that bar.
EM_JS(void, JsShowAside, (int bar, const uint8_t* rgba, int width, int height), {
    var pixels = width > 0 && height > 0 ? new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4).slice() : null;
    kxPage.aside(bar, pixels, width, height);
});

EM_JS(void, JsSetTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, JsSetLine, (const char* line), { kxPage.line(UTF8ToString(line)); });

// Writes the next event's code into code (room for size bytes) and its
// down, repeat and text into flags; gives its kind, 0 when none.
EM_JS(int, JsNextEvent, (char* code, int size, int* flags), {
    var e = kxPage.events.shift();
    if (!e) return 0;
    stringToUTF8(e.code || "", code, size);
    HEAP32[flags >> 2] = e.down ? 1 : 0;
    HEAP32[(flags >> 2) + 1] = e.repeat ? 1 : 0;
    HEAP32[(flags >> 2) + 2] = e.text ? e.text.charCodeAt(0) : 0;
    return e.kind;
});

// Per pad: index, 17 buttons, the stick's x and y in thousandths.
EM_JS(int, JsGamepads, (int* out, int most), {
    if (typeof navigator === "undefined" || !navigator.getGamepads) return 0;
    var pads = navigator.getGamepads();
    var n = 0;
    for (var i = 0; i < pads.length && n < most; i++) {
        var pad = pads[i];
        // The browser's list can hold empty slots, and without the standard mapping the button and
        // axis numbers have no fixed meaning, so such pads are passed over.
        if (!pad || !pad.connected || pad.mapping !== "standard") continue;
        // n counts the pads kept, not the slots, so the records of 20 numbers lie close together:
        // a lone pad in slot 2 fills record 0 and carries its own index there.
        var at = (out >> 2) + n * 20;
        HEAP32[at] = pad.index;
        for (var b = 0; b < 17; b++) HEAP32[at + 1 + b] = pad.buttons[b] && pad.buttons[b].pressed ? 1 : 0;
        HEAP32[at + 18] = Math.round((pad.axes[0] || 0) * 1000);
        HEAP32[at + 19] = Math.round((pad.axes[1] || 0) * 1000);
        n++;
    }
    return n;
});

// audioEnd is where the last queued piece stops on the audio clock. With audioEnd at 12.30 and the
// clock at 12.05 this gives 0.25; once the queue has run dry it gives 0, apart from the -1 for no
// running sound.
EM_JS(double, JsSoundAhead, (), {
    var audio = kxPage.audio;
    if (!audio || audio.state !== "running") return -1;
    return Math.max(kxPage.audioEnd - audio.currentTime, 0);
});

// Pieces are laid end to end on the audio clock. With audioEnd at 5.00 and the clock at 4.90, 441
// frames at 44100 start at 5.00 and move audioEnd to 5.01. If the clock has already reached 5.20,
// the piece starts at 5.21, a little ahead, so that its beginning is not cut off.
EM_JS(void, JsQueueSound, (const int16_t* stereo, int frames, int rate), {
    var audio = kxPage.audio;
    if (!audio) return;
    var buffer = audio.createBuffer(2, frames, rate);
    var left = buffer.getChannelData(0);
    var right = buffer.getChannelData(1);
    var at = stereo >> 1;
    for (var k = 0; k < frames; k++) {
        // The samples are interleaved, left then right, and scaled to the browser's range: -32768
        // becomes -1 and 16384 becomes 0.5.
        left[k] = HEAP16[at + 2 * k] / 32768;
        right[k] = HEAP16[at + 2 * k + 1] / 32768;
    }
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    var start = Math.max(kxPage.audioEnd, audio.currentTime + 0.01);
    source.start(start);
    kxPage.audioEnd = start + frames / rate;
});

// The samples are left in a buffer of the program's (malloc), its address
// in *samples; gives their count, 0 when the browser cannot decode them.
EM_ASYNC_JS(int, JsDecodeSound, (const uint8_t* bytes, int length, int rate, int16_t** samples), {
    var Offline = (typeof OfflineAudioContext !== "undefined") ? OfflineAudioContext : null;
    if (!Offline) return 0;
    try {
        // Nothing is rendered with this context; it is there because decodeAudioData resamples to
        // its context's rate.
        var context = new Offline(1, 1, rate);
        // decodeAudioData detaches the buffer it is given, so it must get a copy and not the
        // program's own memory.
        var copy = HEAPU8.slice(bytes, bytes + length).buffer;
        var decoded = await context.decodeAudioData(copy);
        // Only the first channel is used; a stereo file loses its second.
        var data = decoded.getChannelData(0);
        var out = _malloc(data.length * 2);
        for (var k = 0; k < data.length; k++) {
            // Decoded samples can lie a little outside -1 to 1, and without the limits they would
            // wrap round in 16 bits: 1.2 gives 32767, not a negative number.
            HEAP16[(out >> 1) + k] = Math.max(-32768, Math.min(32767, Math.round(data[k] * 32767)));
        }
        // The address is written only here, so on the earlier returns PageDecodeSound still holds
        // its null pointer.
        HEAP32[samples >> 2] = out;
        return data.length;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, JsDownload, (const char* name, const uint8_t* bytes, int length, const char* type), {
    kxPage.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length), UTF8ToString(type));
});

// toBlob finishes later, so the download starts after this has returned. The number goes back so
// that PageDownloadPicture can build the same name: the first gives kx-0001.png on both sides.
EM_JS(int, JsDownloadPicture, (const uint8_t* rgba), {
    var canvas = document.createElement("canvas");
    canvas.width = 320;
    canvas.height = 200;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4).slice();
    canvas.getContext("2d").putImageData(new ImageData(pixels, 320, 200), 0, 0);
    var number = ++kxPage.screenshots;
    var name = "kx-" + String(number).padStart(4, "0") + ".png";
    canvas.toBlob(function (blob) { kxPage.download(name, blob, "image/png"); }, "image/png");
    return number;
});

// Takes the oldest drop. Both strings are cut to fit their buffers, with room for the closing
// zero: PageTakeDrop allows 255 bytes for the folder and 1023 for the refused names.
EM_JS(int, JsTakeDrop, (char* folder, int folderSize, char* refused, int refusedSize), {
    var drop = kxPage.drops.shift();
    if (!drop) return 0;
    stringToUTF8(drop.folder, folder, folderSize);
    stringToUTF8(drop.refused, refused, refusedSize);
    return 1;
});

EM_JS(void, JsKeep, (), { kxPage.keep(); });

EM_JS(void, JsPlaying, (int playing), { kxPage.playing = playing !== 0; });

// Waits until the time is up or the page has something for the program.
EM_ASYNC_JS(void, JsWait, (int milliseconds), {
    if (kxPage.events.length > 0 || (!kxPage.playing && kxPage.drops.length > 0)) return;
    await new Promise(function (resolve) {
        // Whichever comes first, the timer or a call of wake, sets wake back to null, so a later
        // event finds no finished wait to end.
        var timer = setTimeout(function () { kxPage.wake = null; resolve(); }, milliseconds);
        kxPage.wake = function () { clearTimeout(timer); kxPage.wake = null; resolve(); };
    });
});
// clang-format on

}  // namespace

double PageNow() { return emscripten_get_now(); }

// An event still in the queue ends the wait at once, so a loop that waits without taking events
// through PageNextEvent does not rest. Waiting drops do the same, except while PagePlaying is on.
void PageWait(int milliseconds) { JsWait(milliseconds < 0 ? 0 : milliseconds); }

void PageShowPicture(const uint8_t* rgba) { JsShowPicture(rgba); }

void PageShowOver(const uint8_t* rgba, int width, int height) { JsShowOver(rgba, width, height); }

void PageShowAside(int bar, const uint8_t* rgba, int width, int height) { JsShowAside(bar, rgba, width, height); }

void PageSetTitle(const std::string& title) { JsSetTitle(title.c_str()); }

void PageSetLine(const std::string& line) { JsSetLine(line.c_str()); }

bool PageNextEvent(PageEvent& event) {
    char code[64] = {};
    int flags[3] = {};
    const int kind = JsNextEvent(code, static_cast<int>(sizeof code), flags);
    // With nothing queued, the caller's event is left as it was.
    if (kind == 0) {
        return false;
    }
    event = PageEvent{};
    // Kind 1 is a key; any other kind but 0 is taken as the loss of focus.
    event.kind = kind == 1 ? PageEvent::kKey : PageEvent::kFocusLost;
    event.code = code;
    event.down = flags[0] != 0;
    event.repeat = flags[1] != 0;
    event.text = static_cast<char>(flags[2]);
    return true;
}

std::vector<PageGamepad> PageGamepads() {
    constexpr int kMost = 4;
    // Room for four pads of 20 numbers: the index, 17 buttons and two stick values. The offsets
    // below must match those JsGamepads writes.
    int raw[kMost * 20] = {};
    const int count = JsGamepads(raw, kMost);
    std::vector<PageGamepad> pads;
    for (int n = 0; n < count; ++n) {
        const int* at = raw + n * 20;
        PageGamepad pad;
        pad.index = at[0];
        for (int b = 0; b < 17; ++b) {
            pad.buttons.push_back(at[1 + b] != 0);
        }
        // Undoes the thousandths: a stick at -0.25 travels as -250.
        pad.stickX = at[18] / 1000.0;
        pad.stickY = at[19] / 1000.0;
        pads.push_back(pad);
    }
    return pads;
}

double PageSoundAhead() { return JsSoundAhead(); }

void PageQueueSound(const int16_t* stereo, int frames, int rate) { JsQueueSound(stereo, frames, rate); }

std::vector<int16_t> PageDecodeSound(const std::string& bytes, int rate) {
    int16_t* samples = nullptr;
    const int count = JsDecodeSound(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                    rate, &samples);
    std::vector<int16_t> sound;
    if (count > 0 && samples != nullptr) {
        sound.assign(samples, samples + count);
    }
    // The buffer came from malloc on the JavaScript side and belongs to this function once copied;
    // when decoding failed the pointer is null, which free accepts.
    std::free(samples);
    return sound;
}

void PageDownload(const std::string& name, const std::string& bytes, const std::string& type) {
    JsDownload(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
               type.c_str());
}

std::string PageDownloadPicture(const uint8_t* rgba) {
    char name[16];
    std::snprintf(name, sizeof name, "kx-%04d.png", JsDownloadPicture(rgba));
    return name;
}

bool PageTakeDrop(std::string& folder, std::string& refused) {
    char where[256] = {};
    char names[1024] = {};
    // When no drop waits, folder and refused keep their old values.
    if (JsTakeDrop(where, static_cast<int>(sizeof where), names, static_cast<int>(sizeof names)) == 0) {
        return false;
    }
    folder = where;
    refused = names;
    return true;
}

void PageKeep() { JsKeep(); }

void PagePlaying(bool playing) { JsPlaying(playing ? 1 : 0); }

}  // namespace kx::web
