
console.log("初始化脚本已注入");
