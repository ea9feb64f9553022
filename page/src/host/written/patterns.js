// Long patterns built from small named parts, so that a reader sees what each part matches (the way marked builds
// its block rules). A part is a regular expression or a source string; only its source is used, so its own flags
// are ignored and the whole pattern's flags are given once, where it is built.

export { anyOf, or };

const sourceOf = (part) => (part instanceof RegExp ? part.source : part);

// The parts as alternatives, in the order given, as one source: or('bye', /ciao\b/) is 'bye|ciao\b'.
const or = (...parts) => parts.map(sourceOf).join('|');

// A pattern that matches where any one of its parts does.
const anyOf = (flags, ...parts) => new RegExp(or(...parts), flags);
