// What was looked up, in words: the news, the air and Wikipedia, as the models and the written answers use them.
import { googleSearch } from './places.js';
import {
  AIRY, BBC_NEWS, JUST_NEWS, NEWSY, STORIES, STORY_MAX, air, airPlace, news, tried, wikipedia,
} from './services.js';
import { HERE } from '../written/here-words.js';
import { show } from '../middle.js';
import { link } from '../pages.js';
import { clip, list, str, title } from '../../shared/text.js';

export { lookup, newsWords, wikiWords, newsAnswer, airAnswer, wikiAnswer };

// What the models ask for: the air, the news and Wikipedia, as wanted, all at once.
function lookup(q, asked) {
  const all = str(q) + ' ' + str(asked);
  const justNews = !str(q).replace(JUST_NEWS, '').trim();
  const steps = [];
  const where = airPlace(all);
  if (AIRY.test(all) && where) {
    steps.push([() => air(where), 'Looked up the air in ' + title(where)]);
  }
  if (NEWSY.test(all)) steps.push([news, 'Read the news on Wikipedia']);
  if (!justNews) steps.push([() => wikipedia(q, 3), 'Searched Wikipedia for “' + clip(q, 50) + '”']);
  return Promise.all(steps.map((s) => tried(s[0])))
    .then((lists) => ({ list: [].concat(...lists), told: steps.map((s) => s[1]) }));
}

const unmark = (s) => str(s).replace(/[*_]/g, '');

function newsWords(found) {
  const stories = list(found).filter((x) => x && x.links).slice(0, STORIES);
  return 'The latest news, from Wikipedia\'s Current events:\n\n' + stories.map((s) => {
    const topic = s.title ? '**' + unmark(s.title.split(': ').pop()) + ':** ' : '';
    return '- ' + topic + clip(unmark(s.text), STORY_MAX);
  }).join('\n');
}

const wikiWords = (x) => 'From Wikipedia\'s article “' + x.title + '”:\n\n' + x.text;

function newsAnswer() {
  return tried(news).then((list) => {
    if (list.some((x) => x.links)) return { text: newsWords(list), done: ['Read the news on Wikipedia'] };
    return { text: 'I couldn\'t get the news just now. BBC News is a click away, on the screen.',
      act: () => show({
        html: link(BBC_NEWS, 'BBC News', HERE.newsNote),
        title: 'BBC News',
      }) };
  });
}

function airAnswer(text) {
  const where = airPlace(text);
  if (!where) {
    return Promise.resolve({ text: 'Which place? Say “air quality in” and its name, ' +
      'like “air quality in Delhi”.' });
  }
  return tried(() => air(where)).then((list) => (list.length
    ? { text: list[0].text + ' (Open-Meteo\'s estimate, from the Copernicus forecast.)',
      done: ['Looked up the air in ' + title(where)] }
    : { text: 'I couldn\'t get the air quality for ' + title(where) + ' just now.' }));
}

function wikiAnswer(q, otherwise) {
  return tried(() => wikipedia(q, 3)).then((list) => {
    if (list.length) return { text: wikiWords(list[0]), done: ['Searched Wikipedia for “' + clip(q, 50) + '”'] };
    if (otherwise) return otherwise;
    return { text: 'Wikipedia has nothing on “' + clip(q, 50) + '”, so here\'s Google\'s search for it.',
      done: ['Searched Google for “' + clip(q, 40) + '”'],
      act: () => show({ src: googleSearch(q), title: 'Google: ' + clip(q, 60) }) };
  });
}
