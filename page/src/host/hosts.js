// Outside services: the public hosts of everything the page may reach or show.
export { HOSTS, bare };

const HOSTS = Object.freeze({
  google: 'www.google.com',                  // Google's main web host (search, home, embedded maps)
  googleMaps: 'maps.google.com',             // Google Maps (embedded directions)
  gmail: 'mail.google.com',
  youtube: 'www.youtube.com',                // watch and results pages
  youtubeEmbed: 'www.youtube-nocookie.com',  // the privacy-enhanced player
  youtubeShort: 'youtu.be',
  wikipedia: 'en.wikipedia.org',             // English Wikipedia: articles and its action API
  wikipediaPortal: 'www.wikipedia.org',      // the portal of languages
  openStreetMap: 'www.openstreetmap.org',
  geocoding: 'geocoding-api.open-meteo.com',
  forecast: 'api.open-meteo.com',
  airQuality: 'air-quality-api.open-meteo.com',
  openMeteo: 'open-meteo.com',
  anthropic: 'api.anthropic.com',
  claudeConsole: 'console.anthropic.com',
  huggingFace: 'huggingface.co',
  cdn: 'cdn.jsdelivr.net',                   // npm packages for the page-side model kit
  website: 'tolvane.app',                    // this product's own website
  facebook: 'www.facebook.com',
  instagram: 'www.instagram.com',
  netflix: 'www.netflix.com',
});

// A host name as people say it: without the "www." in front.
const bare = (host) => host.replace(/^www\./, '');
