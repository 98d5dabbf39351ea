#pragma once
// Names the message carrier's two halves share: the program (the window's side) and the
// bridge's web-process extension (the side in the engine's web process, with the documents).

namespace platform {

// The function the extension gives each document before any script of that document runs;
// the bridge script takes it and removes it from the global object.
inline constexpr const char* kPostFunctionName = "__quorlinthPost";

// A page call posted by a document: (origin of that document, the call's JSON text).
inline constexpr const char* kCallMessageName = "quorlinth.call";
inline constexpr const char* kCallMessageType = "(ss)";
// The reply to it: the answer envelope as JSON text.
inline constexpr const char* kAnswerMessageName = "quorlinth.answer";

}  // namespace platform
