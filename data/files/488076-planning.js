// Planning editor: paints quarter-hour and day cells; each row keeps its
// cells as one hidden field of hex digits.
var gItemD="",gItemA="",gZIndex="-1",gCanDraw=0,gLastObjId="",gLastObj=null;
var gPDef=["#C0C0C0","#00FF00","#FF0000","#0000FF","#FFFF00","#808080","#80FF80","#FF8080","#00FFFF","#FFFF80","#606060","#008000","#800000","#000080","#D5D500"];
function WPE(i){return document.getElementById(i)||document.getElementsByName(i)[0]||null;}
function WGI(a,v){var e=WPE((a?"VUMOA":"VUMO")+gZIndex);if(!e)return "";if(v!=="")e.value=v;return e.value;}
function WSI(c){var n=c.className.substring(3);if(n!=gZIndex){gZIndex=n;gItemD=WGI(0,"");gItemA=WGI(1,"");}}
function WPS(d,id){gCanDraw=d&&(gItemD!==""||gItemA!=="");if(gCanDraw)WAV(id);}
function WAV(id){if(id){var e=WPE(id);if(e)e.disabled=false;}}
function WPC(c,id){WSI(c);var s=gCanDraw;gCanDraw=1;WPA(c,0);gCanDraw=s;WPS(0,id);}
function VUMOoCOrDefault(n,i){var f=window["VUMOoC_"+n];if(typeof f=="function")return f(i);var k=parseInt(i,16);return isNaN(k)||k>14||i===""?"#FFFFFF":gPDef[k];}
function WPM(c,i,n){gZIndex=""+n;var a=/^(CHT|WHA)/.test(c.className);if(VUMOoCOrDefault(n,i)=="#FFFFFF")i="";
if(a){gItemA=i;WGI(1,i);var x=WPE("CA"+n);if(x)x.style.backgroundColor=VUMOoCOrDefault(n,i);}
else{gItemD=i;WGI(0,i);var d=WPE("CD"+n);if(d)d.style.backgroundColor=VUMOoCOrDefault(n,i);var h=WPE("CCH"+n);if(h)h.value=i;}}
function CellIdToTadName(id){var p=id.indexOf(":");return {f:"C_"+id.substring(0,p),k:parseInt(id.substring(p+1),10)};}
function WPDigit(c){var t=CellIdToTadName(c.id),f=WPE(t.f);return f?f.value.charAt(t.k-1):"";}
function WPA(c,out,n){WSI(c);var b=c.className.indexOf("WHA")==0?gItemA:gItemD;
if(gCanDraw&&b!==""&&!out){var t=CellIdToTadName(c.id),f=WPE(t.f);if(!f)return;var v=f.value;
while(v.length<t.k)v+="0";f.value=v.substring(0,t.k-1)+b+v.substring(t.k);
c.style.backgroundColor=VUMOoCOrDefault(gZIndex,b);gLastObjId=c.id;gLastObj=c;}
else if(out)c.style.backgroundColor=VUMOoCOrDefault(gZIndex,WPDigit(c));}
function WDA(id,we,su,ou,n){var r=id.substring(0,8),f=WPE("C_"+r);if(!f)return;
var sat=WPE(n+":32"),sun=WPE(n+":33"),v=f.value,s=sat&&sat.value=="true",u=sun&&sun.value=="true",w={};
for(var j=0;j+1<we.length;j+=2)w[parseInt(we.substr(j,2),10)]=1;
for(var k=1;k<=v.length;k++){var c=WPE(r+":"+k);if(!c)continue;c.style.backgroundColor=VUMOoCOrDefault(n,v.charAt(k-1));
c.style.backgroundImage=s&&w[k]?"url("+su+")":(u&&w[k+32]?"url("+ou+")":"");}}
function WPDA(fld,n){var h=WPE("CCH"+n),f=WPE(fld);if(!h||!f||h.value==="")return;var v="";for(var k=0;k<f.value.length;k++)v+=h.value;f.value=v;}
