// The PDF writer.
namespace setmark {}
