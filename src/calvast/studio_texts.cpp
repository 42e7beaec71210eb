// The fixed texts of the studio page: starter briefs, step names, the build HUD and idle
// pages of the preview, and the script that tones down heavy effects of a previewed site.
#include "calvast/studio_page.h"

namespace calvast {

const QStringList STARTERS = {
    QStringLiteral("A dark futuristic landing page for an AI robotics start-up with a hero, three features and a pricing table"),
    QStringLiteral("A warm, cosy website for a neighbourhood coffee shop with menu, gallery and opening hours"),
    QStringLiteral("A clean portfolio for a UI designer with selected projects, about section and contact form"),
    QStringLiteral("A bold fitness gym website with class timetable, trainers and membership plans"),
};

const QStringList STEPS = {QStringLiteral("Plan & todos"), QStringLiteral("index.html"), QStringLiteral("style.css"),
                           QStringLiteral("script.js"), QStringLiteral("Review & fix")};

const QString HUD_HTML = QString::fromUtf8(R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
*{margin:0;padding:0;box-sizing:border-box}
html,body{width:100%;height:100%;overflow:hidden;background:#05030a;font-family:'Courier New',monospace}
#matrix{position:absolute;top:0;left:0;width:100%;height:100%;z-index:1}
#hud{position:absolute;top:0;left:0;width:100%;height:100%;z-index:10;display:flex;flex-direction:column;align-items:center;justify-content:center;background:radial-gradient(circle at center,rgba(40,0,8,.25) 0%,rgba(0,0,0,.9) 80%)}
#title{font-size:clamp(28px,6vw,64px);font-weight:900;letter-spacing:6px;color:#ff2e43;text-align:center;text-shadow:0 0 10px #ff2e43,0 0 30px #ff2e43,0 0 60px #b3122a;animation:pulse 1.8s ease-in-out infinite}
@keyframes pulse{0%,100%{text-shadow:0 0 10px #ff2e43,0 0 30px #ff2e43,0 0 60px #b3122a}50%{text-shadow:0 0 22px #ff2e43,0 0 55px #ff2e43,0 0 95px #b3122a}}
#sub{margin-top:12px;font-size:13px;letter-spacing:5px;color:#ff2e4399}
#log{margin-top:30px;width:78%;max-width:700px;height:190px;overflow:hidden;border:1px solid #ff2e4444;padding:12px;background:rgba(30,0,8,.45);font-size:12px;color:#ff6b7d;box-shadow:inset 0 0 20px #ff2e4422}
#log div{white-space:pre-wrap;opacity:0;animation:fade .4s forwards}
@keyframes fade{from{opacity:0}to{opacity:1}}
.cur{display:inline-block;width:8px;height:13px;background:#ff2e43;vertical-align:middle;margin-left:2px;animation:blink 1s step-end infinite}
@keyframes blink{0%{visibility:visible}50%{visibility:hidden}}
#scan{position:absolute;left:0;top:-4px;width:100%;height:3px;z-index:11;background:linear-gradient(90deg,transparent,#ff2e43,transparent);opacity:.6;animation:scan 3s linear infinite}
@keyframes scan{from{top:-4px}to{top:100%}}
</style></head><body>
<canvas id="matrix"></canvas>
<div id="hud"><div id="title">Z.U.V.O LIVE VORNE</div><div id="sub">// WEB SYNTHESIS ENGINE ONLINE</div><div id="log"></div></div>
<div id="scan"></div>
<script>
window.__log=function(t){var l=document.getElementById('log');var d=document.createElement('div');
d.innerHTML='> '+String(t).replace(/</g,'&lt;')+'<span class="cur"></span>';l.appendChild(d);
while(l.children.length>9)l.removeChild(l.firstElementChild);};
(function(){var c=document.getElementById('matrix'),x=c.getContext('2d');
function fit(){c.width=window.innerWidth;c.height=window.innerHeight;}
fit();window.addEventListener('resize',fit);
var g='アイウエオカキクケコサシスセソ0123456789ZUVO<>/{}',s=16,n=Math.floor(c.width/s),r=[];
for(var i=0;i<n;i++)r[i]=1;
setInterval(function(){x.fillStyle='rgba(0,0,0,0.08)';x.fillRect(0,0,c.width,c.height);
x.fillStyle='#ff2e43';x.font='16px monospace';
for(var i=0;i<n;i++){x.fillText(g.charAt(Math.floor(Math.random()*g.length)),s*i,s*r[i]);
if(s*r[i]>c.height&&Math.random()>0.975)r[i]=0;r[i]++;}},45);})();
setTimeout(function(){__log('INITIALIZING NEURAL RENDER CORE...')},400);
setTimeout(function(){__log('CONNECTING TO GEMINI SYNTHESIS NODE...')},800);
setTimeout(function(){__log('PARSING USER DIRECTIVE...')},1200);
</script></body></html>
)HTML");

const QString IDLE_HTML = QString::fromUtf8(R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
body{margin:0;background:#07060a;color:#9C99A4;font-family:'Segoe UI',sans-serif;display:flex;align-items:center;justify-content:center;height:100vh;text-align:center}
.box{max-width:380px;line-height:1.6}
.sign{font-size:42px}
h2{color:#fff;font-size:20px;font-weight:600;margin:6px 0}
</style></head><body><div class="box"><div class="sign">✦</div><h2>Live preview yahan dikhega</h2>
<div>Left mein batao kaisi website chahiye — ZUVO files banayegi, khud padh kar check karegi aur fix karegi.</div></div>
</body></html>
)HTML");

const QString LITE_JS = QStringLiteral(R"JS((function(){
var st=document.getElementById('zuvo-lite');
if(!st){st=document.createElement('style');st.id='zuvo-lite';(document.head||document.documentElement).appendChild(st);}
var els=document.querySelectorAll('body *');
for(var i=0;i<els.length;i++){var e=els[i];var f=getComputedStyle(e).filter||'';var m=/blur\(\s*(-?[\d.]+)px/.exec(f);
if(m&&parseFloat(m[1])>=12&&!(e.textContent||'').trim()&&!e.querySelector('img,video,canvas,svg'))
e.style.setProperty('display','none','important');}
st.textContent='*,*::before,*::after{filter:none!important;backdrop-filter:none!important;-webkit-backdrop-filter:none!important;box-shadow:none!important;text-shadow:none!important;animation-duration:.001s!important;animation-iteration-count:1!important;animation-delay:0s!important;transition-duration:.15s!important}';
})();)JS");

}  // namespace calvast
