import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { renderWhole } from '../../src/transcript/renderer/markdown/blockSplitter';
import { allowedLink, isLocalImage, linkDestination } from '../../src/transcript/renderer/markdown/linkPolicy';
import { createMarkdown } from '../../src/transcript/renderer/markdown/markdown';

const md = createMarkdown();

describe('links', () => {
    const allowed: [string, string][] = [
        ['https://example.org/a?b=1#c', 'https://example.org/a?b=1#c'],
        ['HTTP://EXAMPLE.org', 'http://example.org/'],
        ['  https://example.org/ \n', 'https://example.org/'],
        ['mailto:me@example.org?subject=x', 'mailto:me@example.org?subject=x'],
        ['https://münchen.example/ü', 'https://xn--mnchen-3ya.example/%C3%BC'],
    ];
    for (const [address, href] of allowed) it(`passes ${JSON.stringify(address)}`, () => assert.equal(allowedLink(address), href));

    const refused = [
        'javascript:alert(1)', 'JaVaScRiPt:alert(1)', 'java\nscript:alert(1)', '\u0001javascript:alert(1)', 'vbscript:x',
        'data:text/html,<script>alert(1)</script>', 'data:image/png;base64,AA', 'blob:https://a.example/1', 'file:///etc/passwd',
        'ftp://example.org', 'teskal-app://renderer/index.html', 'teskal-app://file/abcd', 'about:blank', 'view-source:https://a.example',
        '//example.org/x', '/path', 'path', '#anchor', '?q', '', 'https://', 'https:///', 'https://user@example.org/',
        'https://user:pass@example.org/', 'https://bank.example@evil.example/', 'http://exa mple.org/', 'app.teskal.mac:/callback?code=1',
    ];
    for (const address of refused) it(`refuses ${JSON.stringify(address)}`, () => assert.equal(allowedLink(address), null));

    it('names the host or the address a link leads to', () => {
        assert.equal(linkDestination('https://example.org:8080/a'), 'example.org:8080');
        assert.equal(linkDestination('mailto:a%40b@example.org'), 'a@b@example.org');
        assert.equal(linkDestination('mailto:100%@example.org'), '100%@example.org');
    });
});

describe('images shown by the page', () => {
    const cases: [string | undefined, boolean][] = [
        ['teskal-app://file/abc-DEF_123', true], ['data:image/png;base64,AAAA', true], ['data:image/jpeg;base64,AAAA', true],
        ['data:image/svg+xml;base64,AAAA', false], ['data:image/png,<svg>', false], ['data:text/html;base64,AAAA', false],
        ['teskal-app://file/../renderer/main.js', false], ['teskal-app://renderer/main.js', false],
        ['https://example.org/a.png', false], ['', false], [undefined, false],
    ];
    for (const [address, local] of cases) it(`${local ? 'shows' : 'leaves out'} ${address}`, () => assert.equal(isLocalImage(address), local));
});

describe('Markdown', () => {
    const cases: Record<string, [string, RegExp, RegExp?]> = {
        'no raw HTML': ['<b>x</b>', /&lt;b&gt;x/, /<b>/],
        'a refused link stays text': ['[x](javascript:alert)', /\[x\]\(javascript:alert\)/, /<a/],
        'a link to nowhere is text': ['[x]() ![y]() [![z]()](https://e.example)', /<span>x<\/span> y <a href="https:\/\/e\.example\/"[^>]*>z<\/a>/, /href=""/],
        'a bare link': ['see https://example.org/a.', /<a href="https:\/\/example\.org\/a" title="example\.org">/],
        'no bare file names': ['main.rs and node.js', /main\.rs and node\.js/, /<a/],
        'an image becomes a link': ['![pic](https://t.example/p.png "x")', /<a class="image-link" href="https:\/\/t\.example\/p\.png"[^>]*>pic<\/a>/, /<img/],
        'a linked image is one link': ['[![pic](https://t.example/p.png)](https://e.example)', /<a href="https:\/\/e\.example\/"[^>]*>pic<\/a>/, /t\.example/],
        'the title of a link is its host': ['[x](https://evil.example "bank.example")', /title="evil\.example"/, /bank/],
        'cells are aligned without styles': ['|a|b|\n|-:|:-|\n|1|2|', /<td class="align-right">1<\/td>\s*<td>2/, /style/],
        'code keeps its language': ['```c++ x\n<a>\n```', /<pre><code data-language="c\+\+"><span class="lines">&lt;a&gt;\n<\/span><\/code>/],
        'a language cannot leave its attribute': ['```"><img src=x\n```', /data-language="&quot;&gt;&lt;img"/, /<img/],
        'tasks': ['- [x] a\n- [ ] b', /class="task"[^]*task-done[^]*a[^]*class="task-mark" role/],
        'inline math': ['$a_1$ and \\(b\\)', /data-tex="a_1"[^]*data-tex="b"/],
        'display math': ['$$\na\n$$', /<div class="math math-display" data-tex="a">/],
        'display math of several lines': ['\\[\na\nb\n\\]', /data-tex="a\nb"/],
        'prices are not math': ['costs $5 and $10, 3 $ in all', /\$5 and \$10/, /data-tex/],
        'math in code is code': ['`$a$`', /<code>\$a\$<\/code>/, /data-tex/],
        'escaped dollars are dollars': ['\\$a$ b', /\$a\$ b/, /data-tex/],
        'emphasis marks in math are math': ['$a*b*c$', /data-tex="a\*b\*c"/, /<em>/],
        'unclosed display math is text': ['$$\na', /\$\$\na/, /data-tex/],
        'notes': ['a[^1] b[^x] [^none]\n\n[^x]: X *y*\n[^1]: Z\n\n    more\n- [^1]: no', /data-note="2">2<\/sup> b<sup[^>]*>1<\/sup> \[\^none\][^]*<div class="note" data-note="1"><p>X <em>y<\/em><\/p><\/div><div class="note" data-note="2"><p>Z<\/p><p>more<\/p><\/div><ul>/],
        'math cannot leave its attribute': ['$"><img>$', /data-tex="&quot;&gt;&lt;img&gt;"/, /<img/],
    };
    for (const [name, [source, expected, unexpected]] of Object.entries(cases)) {
        it(name, () => {
            const html = renderWhole(md, source);
            assert.match(html, expected);
            if (unexpected) assert.doesNotMatch(html, unexpected);
        });
    }

    const open: [string, string | null][] = [
        ['a $x^2', 'x^2'], ['a $x^2 + \\text{if so and so}', 'x^2 + \\text{if so and so}'], ['a $2^{n', '2^{n'], ['a $E = mc', 'E = mc'],
        ['a $\\alpha', '\\alpha'], ['a \\(a', 'a'], ['a \\[a', 'a'], ['a $$a', 'a'], ['- a\n- $x^2', 'x^2'], ['> $x^2\n> ', 'x^2'], ['|a|\n|-|\n| $x^2', 'x^2'],
        ['# $x^2', 'x^2'], ['**a $x^2', 'x^2'], ['a $x^2\n', 'x^2'], ['$5 and $x^2', 'x^2'],
        ['a $x', null], ['costs $5', null], ['$5 and $6', null], ['$5 and $6_', null], ['$5k = 5 * 10^3', null], ['$1,000 or x_1', null], ['$ x^2', null], ['a \\(', null],
        ['a $$', null], ['a $$$', null], ['$HOME/a_b', null], ['$my_name', null], ['$_GET', null], ['${a^b', null], ['$x = 1 if that is so', null], ['`a $x^2', 'x^2'],
        ['`$x^2`', null], ['[a $x^2](https://a.example)', null], ['\\$x^2', null], ['$x^2\n\n', null], ['$x^2\n\nb', null], ['# $x^2\n', null], ['|a|\n|-|\n| $x^2 |', null],
        [`$x = ${'y'.repeat(400)}`, null], ['$x^2\n---', null],
    ];
    for (const [source, tex] of open) {
        it(`${tex === null ? 'waits with' : 'draws'} a formula at the open end of ${JSON.stringify(source.slice(0, 40))}`, () => {
            const html = renderWhole(md, source, false);
            assert.equal(/data-open-tex="([^"]*)"/.exec(html)?.[1] ?? null, tex);
            assert.doesNotMatch(renderWhole(md, source), /<span[^>]*-tex=/);
        });
    }

    it('changes only once from the source of a formula to its picture', () => {
        for (const formula of ['$x_1^2 + \\frac{a}{b}$', '$E = mc^2$', '$f(x) = a \\cdot b \\text{ if x is so}$', '\\(a+b\\)', '\\[a_1\\]', '$$\\sum_{i=1}^n i$$', '$2^{10} = 1024$']) {
            const states = Array.from(formula, (_, index) => /-tex=/.test(renderWhole(md, `costs $5: ${formula.slice(0, index + 1)}`, false)));
            assert.equal(states.indexOf(true), states.lastIndexOf(false) + 1, formula);
        }
    });

    it('stays quick on text made to be slow, and shows all of it', () => {
        const slow = ['\\('.repeat(40_000), '$x^'.repeat(40_000), '$ '.repeat(40_000), '$$'.repeat(20_001), '> '.repeat(10_000), '['.repeat(40_000), '- '.repeat(10_000), '*a'.repeat(20_000),
            '!['.repeat(20_000), '*_'.repeat(5000), '~~a'.repeat(10_000), '[^1]'.repeat(9000), `${'|'.repeat(500)}\n${'|-'.repeat(499)}|\n${'|\n'.repeat(130)}`];
        for (const text of slow) {
            const began = performance.now();
            const html = renderWhole(md, text);
            renderWhole(md, text, false);
            const took = performance.now() - began;
            assert.ok(took < 1000, `${JSON.stringify(text.slice(0, 8))}… took ${Math.round(took)} ms`);
            assert.ok(html.length < 20 * text.length + 20_000, `${JSON.stringify(text.slice(0, 8))}… comes to ${html.length} characters`);
        }
        assert.match(renderWhole(md, `${'> '.repeat(10_000)}the end`), /the end/);
    });
});
