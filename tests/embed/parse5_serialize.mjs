// Serializes each *.html file of a folder (argv[2]) into *.html.ref: parsed
// by parse5 (node_modules under argv[3]), decoded as a browser decodes
// UTF-8, written as the embed step writes documents.
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';
const { parse } = await import(
  pathToFileURL(path.join(process.argv[3], 'node_modules/parse5/dist/index.js')).href);
// The fragment serialization algorithm, as the current standard escapes.
const VOID = new Set(['area','base','basefont','bgsound','br','col','embed','frame','hr','img','input','keygen','link','meta','param','source','track','wbr']);
const RAW = new Set(['style','script','xmp','iframe','noembed','noframes','plaintext','noscript']);
const HTML = 'http://www.w3.org/1999/xhtml';
const escText = s => s.replace(/&/g,'&amp;').replace(/\u00a0/g,'&nbsp;').replace(/</g,'&lt;').replace(/>/g,'&gt;');
const escAttr = s => s.replace(/&/g,'&amp;').replace(/\u00a0/g,'&nbsp;').replace(/"/g,'&quot;').replace(/</g,'&lt;').replace(/>/g,'&gt;');
function attrName(a) {
  if (!a.namespace) return a.name;
  if (a.namespace === 'http://www.w3.org/XML/1998/namespace') return 'xml:' + a.name;
  if (a.namespace === 'http://www.w3.org/2000/xmlns/') return a.name === 'xmlns' ? 'xmlns' : 'xmlns:' + a.name;
  if (a.namespace === 'http://www.w3.org/1999/xlink') return 'xlink:' + a.name;
  return a.name;
}
function children(node) {
  const list = node.nodeName === 'template' && node.content ? node.content.childNodes : node.childNodes;
  let s = '';
  for (const c of list || []) s += one(c, node);
  return s;
}
function one(n, parent) {
  if (n.nodeName === '#text') return (parent.namespaceURI === HTML && RAW.has(parent.tagName)) ? n.value : escText(n.value);
  if (n.nodeName === '#comment') return '<!--' + n.data + '-->';
  if (n.nodeName === '#documentType') return '<!DOCTYPE ' + n.name + '>';
  let s = '<' + n.tagName;
  for (const a of n.attrs) s += ' ' + attrName(a) + '="' + escAttr(a.value) + '"';
  s += '>';
  if (n.namespaceURI === HTML && VOID.has(n.tagName)) return s;
  return s + children(n) + '</' + n.tagName + '>';
}
const dir = process.argv[2];
for (const f of fs.readdirSync(dir)) {
  if (!f.endsWith('.html')) continue;
  const input = new TextDecoder('utf-8').decode(fs.readFileSync(dir + '/' + f));
  fs.writeFileSync(dir + '/' + f + '.ref', children(parse(input)));
}
