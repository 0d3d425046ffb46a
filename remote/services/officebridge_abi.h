#pragma once
// The exports of the office bridge libraries ("zvword", "zvexcel", "zvproject", "zvvisio.vsl"),
// looked up by name and called with the C calling convention. The libraries come from the office
// programs' maker; this header fixes the signatures both sides keep to.
extern "C" {

// "zvexcel", "zvproject": the command, a buffer holding the input that receives the output, the
// buffer's size; the number of output characters left in the buffer.
typedef int (*YtDllMessageQtFn)(int command, char* buffer, int size);

// "zvvisio.vsl"
typedef void (*YtEventFn)(int, int, int, const char*, const char*);
typedef int (*YtInterfaceLoadFn)();  // 0: failed
typedef void (*YtInterfaceUnLoadFn)();
typedef void (*YtCallbackProcAddrFn)(YtEventFn function);  // null: no event function
typedef int (*YtGetPropertyFn)(int, int, int, char* buffer, int size);  // above 0: the buffer holds the value
typedef void (*YtSetPropertyFn)(int, int, int, const char* data, int length);
typedef int (*YtMethodFn)(int, int, int, char* buffer, int size);  // above 0: the buffer holds the result
typedef void (*YtAddEventFn)(int);
typedef void (*YtDelEventFn)(int);
typedef int (*YtComClientIsOkFn)(const char* progId);

// "zvword": link numbers are 0 or more, negative when the link failed
typedef int (*OLECreateLinkFn)(const char* document);
typedef int (*OLECreateLinkWithoutHeaderFooterFn)(const char* document);
typedef void (*OLECloseLinkFn)(int link, int flag);
typedef void (*OLELinkFn)(int link);  // OLEInitialize, OLESaveFile, OLECloseFile, OLEUpDateFields, OLEBringAppToFront
typedef void (*OLENewFileFn)(int link, const char*);
typedef void (*OLEOpenFileFn)(int link, const char*, const char*, const char*, const char*);
typedef void (*OLESaveAsFileFn)(int link, const char*, const char*, const char*, const char*, const char*);
typedef void (*OLEPrintFileFn)(int link, const char*, int, int, int);
typedef void (*OLETwoTextsFn)(int link, const char*, const char*);  // OLESetDocumentVar, OLESetProperty, OLELoadAddIn
typedef void (*OLEExecuteMacroFn)(int link, const char* macro);
typedef int (*OLEGetPropertyFn)(int link, char* buffer);  // the buffer (1024 bytes) holds the name, receives the value
typedef int (*OLECheckErrorFn)(int link);
typedef int (*OLEWordIsConnectedFn)();
typedef void (*OLESetPrintPreviewFn)(int link, int on);
typedef int (*OLEGetPrintPreviewFn)(int link);
typedef void (*OLESetCommandBarStateFn)(int link, const char* bar, int state);
typedef int (*OLEGetCommandBarsStateFn)(int link, char* buffer, int size);

}  // extern "C"

// The sizes of the buffers handed to the exports.
constexpr int kBridgeBufferSize = 1024;
constexpr int kBarStateBufferSize = 4096;
