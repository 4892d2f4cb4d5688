// The shapes layout folder; its routines join the engine's routines table at the compile entry.
namespace setmark {}
