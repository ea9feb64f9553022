// What the written answers know of the rest of the host. The answerers and the "/" list use the written answers,
// so the answers cannot ask them back: the host's start-up hands in what they need, as functions asked when used.

export { context, tellAnswers };

const context = {
  modelNotes: () => '',          // what could answer instead, in sentences, each ending in a space
  builtInAnswers: () => false,   // whether the browser's built-in model is answering now
  modelAnswering: () => '',      // the model on this device that answers now, by name ('' for none)
  commands: () => [],            // the "/" list's commands as they stand now
};

function tellAnswers(parts) {
  Object.assign(context, parts);
}
