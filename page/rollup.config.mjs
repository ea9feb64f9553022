// Bundles the page's ES modules into the three scripts the page server serves, in the order index.html loads
// them. Each bundle is one immediately-run function that publishes only its own globals; rollup keeps the code
// and its comments as written, so the served files read like their sources.
//
// usage: rollup -c page/rollup.config.mjs --environment OUT:<folder>   (the served files go to <folder>/demo/)
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const src = join(dirname(fileURLToPath(import.meta.url)), 'src');
const out = process.env.OUT || 'build/page';

const BUNDLES = [
  { entry: 'host/index.js', served: 'demo/host.js' },
  { entry: 'markdown/index.js', served: 'demo/md.js' },
  { entry: 'screen/index.js', served: 'demo/chat.js' },
];

export default BUNDLES.map(({ entry, served }) => ({
  input: join(src, entry),
  output: { file: join(out, served), format: 'iife', indent: false, generatedCode: 'es2015' },
  // Every module is written for its effects as much as its exports: nothing is dropped as unused.
  treeshake: false,
  onwarn(warning) {
    // Warnings fail the build: a circular import or an unresolved name is a fault, not a note.
    throw new Error(warning.message);
  },
}));
