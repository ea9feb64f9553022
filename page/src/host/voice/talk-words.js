// How the page speaks of talking: a browser is talked to through AirPods, paired by the user; the app
// hears through this computer's own microphone, whichever the system uses (a headset, or the built-in one).
import { APP } from '../where.js';

export { TALK };

const TALK = APP ? {
  entry: 'Start talking',
  about: 'Talk through this computer\'s microphone, and hear the answers',
  title: 'Talk through your microphone',
  first: 'Tolvane listens through this computer\'s microphone: a headset\'s when one is plugged in or paired ' +
    '(AirPods too), else the built-in one. The sound settings choose which.',
  how: 'Type / and choose Start talking, and you can talk to me through this computer\'s microphone ' +
    'or a headset.',
} : {
  entry: 'Connect AirPods',
  about: 'Talk through your AirPods, and hear the answers',
  title: 'Talk through your AirPods',
  first: 'Pair your AirPods with this phone or computer first, in its Bluetooth settings: a website can\'t pair them.',
  how: 'Type / and choose Connect AirPods, and you can talk to me through them.',
};
